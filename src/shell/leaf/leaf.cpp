#include "shell/leaf/leaf.h"

#include <utility>

#include "client/client.h"
#include "config/config.h"
#include "shell/flags/flags.h"
#include "shell/paging/paging.h"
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
    return allPages([&](int32_t page) { return call(api, ctx, page, {passthrough(cmd)}); });
  }
  return respondTo(call(api, ctx, std::nullopt, {prepared->editor}));
}

}  // namespace tolvane::shell
