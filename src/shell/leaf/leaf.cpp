#include "shell/leaf/leaf.h"

#include <utility>

#include "client/client.h"
#include "config/config.h"
#include "platform/os/os.h"
#include "shell/flags/flags.h"
#include "shell/paging/paging.h"
#include "shell/paging/progress_line.h"
#include "shell/runtime/render.h"

namespace tolvane::shell {

namespace {

// Everything an operation call needs once the prologue has passed.
struct Prepared {
  api::ClientWithResponses client;
  api::RequestEditorFn editor;
};

Result<Prepared> prepare(cli::Command& cmd) {
  if (Status bound = runBindings(cmd); !bound) return bound.error();
  auto config = config::Load();
  if (!config) return config.error();
  auto client = client::New(config.value());
  if (!client) return client.error();
  return Prepared{std::move(client.value()), passthrough(cmd)};
}

// The trace writes whole lines to standard error; a progress line would break into them.
bool tracing() {
  auto settings =
      client::transportSettings([](const std::string& name) { return os::getEnv(name); });
  return settings && settings->trace;
}

Status respondTo(Result<http::Response> response) {
  if (!response) return response.error();
  return respond(response->status, response->body);
}

}  // namespace

Status runLeaf(cli::Command& cmd, const Call& call) {
  auto prepared = prepare(cmd);
  if (!prepared) return prepared.error();
  const api::Context ctx;
  return respondTo(call(*prepared->client.ClientInterface, ctx, {prepared->editor}));
}

Status runList(cli::Command& cmd, const PageCall& call) {
  auto prepared = prepare(cmd);
  if (!prepared) return prepared.error();
  const api::Context ctx;
  api::ClientInterface& api = *prepared->client.ClientInterface;
  if (wantAll(cmd)) {
    const PageFetcher fetch = [&](int32_t page) {
      return call(api, ctx, page, {passthrough(cmd)});
    };
    if (!progressWanted() || tracing()) return allPages(fetch);
    // Erased before the listing is printed, and on failure when it goes out of scope, before
    // the error is printed.
    ProgressLine progress(cmd.err());
    return allPages(fetch,
                    {[&](int32_t page, std::size_t records) { progress.update(page, records); },
                     [&] { progress.erase(); }});
  }
  return respondTo(call(api, ctx, std::nullopt, {prepared->editor}));
}

}  // namespace tolvane::shell
