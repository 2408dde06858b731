#include "shell/leaf/leaf.h"

#include <iostream>
#include <utility>

#include "client/client.h"
#include "config/config.h"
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
  if (!run.settings.transport) return run.settings.transport.error();
  auto client = client::New(config.value(), run.settings.transport.value(), std::cerr);
  if (!client) return client.error();
  return Prepared{std::move(client.value()), passthrough(leaf.raw)};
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
  // The client was made, so the transport settings are good; the combined list keeps to the
  // same ceiling as one answer.
  const client::TransportSettings& transport = run.settings.transport.value();
  const std::uint64_t maxBytes = transport.maxBodyBytesSetting;
  Result<CombinedList> list = CombinedList{};
  // The trace writes whole lines to standard error; a progress line would break into them.
  if (!progressWanted(run.settings.term) || transport.trace) {
    list = allPages(fetch, {}, maxBytes);
  } else {
    // Erases itself when it goes out of scope, before the listing or the error is printed.
    ProgressLine progress(run.err);
    list = allPages(
        fetch, [&](int32_t page, std::size_t records) { progress.update(page, records); },
        maxBytes);
  }
  if (!list) return list.error();
  auto array = list->takeArray();
  if (!array) return array.error();
  return render(*array, run.output, run.out);
}

}  // namespace tolvane::shell
