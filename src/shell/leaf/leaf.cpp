#include "shell/leaf/leaf.h"

#include <utility>

#include "client/client.h"
#include "config/config.h"
#include "platform/os/os.h"
#include "shell/paging/progress_line.h"
#include "shell/runtime/render.h"

namespace tolvane::shell {

namespace {

// Everything an operation call needs once the prologue has passed.
struct Prepared {
  api::ClientWithResponses client;
  api::RequestEditorFn editor;
};

Result<Prepared> prepare(const RunContext& run, const LeafState& leaf) {
  if (Status bound = runBindings(leaf.bindings); !bound) return bound.error();
  auto config = config::Load(run.config);
  if (!config) return config.error();
  auto client = client::New(config.value());
  if (!client) return client.error();
  return Prepared{std::move(client.value()), passthrough(leaf.raw)};
}

// The trace writes whole lines to standard error; a progress line would break into them.
bool tracing() {
  auto settings =
      client::transportSettings([](const std::string& name) { return os::getEnv(name); });
  return settings && settings->trace;
}

Status respondTo(const RunContext& run, Result<http::Response> response) {
  if (!response) return response.error();
  return respond(response->status, response->body, run.output, run.out);
}

}  // namespace

Status runLeaf(const RunContext& run, const LeafState& leaf, const Call& call) {
  auto prepared = prepare(run, leaf);
  if (!prepared) return prepared.error();
  const api::Context ctx;
  return respondTo(run, call(*prepared->client.ClientInterface, ctx, {prepared->editor}));
}

Status runList(const RunContext& run, const LeafState& leaf, const PageCall& call) {
  auto prepared = prepare(run, leaf);
  if (!prepared) return prepared.error();
  const api::Context ctx;
  api::ClientInterface& api = *prepared->client.ClientInterface;
  if (!wantAll(leaf.raw)) return respondTo(run, call(api, ctx, std::nullopt, {prepared->editor}));
  const PageFetcher fetch = [&](int32_t page) {
    return call(api, ctx, page, {passthrough(leaf.raw)});
  };
  Result<CombinedList> list = CombinedList{};
  if (!progressWanted() || tracing()) {
    list = allPages(fetch);
  } else {
    // Gone before the listing or the error is printed.
    ProgressLine progress(run.err);
    list =
        allPages(fetch, [&](int32_t page, std::size_t records) { progress.update(page, records); });
  }
  if (!list) return list.error();
  return render(list->takeArray(), run.output, run.out);
}

}  // namespace tolvane::shell
