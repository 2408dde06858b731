// The road every generated leaf action takes: bindings, configuration, client, editor, call,
// then `respond` (or `allPages` for a list run with --all, whose combined list is rendered).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "api/client.h"
#include "cli/command.h"
#include "platform/base/result.h"
#include "platform/http/http.h"
#include "shell/flags/flags.h"
#include "shell/paging/paging.h"
#include "shell/run/run.h"

namespace tolvane::shell {

// What a leaf command owns for the run besides its request record: the bindings of its flags
// (which own the flags' storage) and the storage of --all, --filter and --sort. Its action
// keeps it alive as long as the command.
struct LeafState {
  explicit LeafState(cli::Command& cmd) : bindings(cmd) {}
  cli::Command& command() const { return bindings.command(); }

  Bindings bindings;
  RawFlags raw;
};

// The record of an operation without parameters or body.
struct NoRecord {};

// A leaf with the request record its flags fill: a parameter record or a body record.
template <class Record = NoRecord>
struct Leaf : LeafState {
  using LeafState::LeafState;
  Record record;
};

// Calls the command's one operation with the given per-call editors. The generated lambda
// supplies the path arguments and the leaf's record.
using Call = std::function<Result<http::Response>(api::ClientInterface&, const api::Context&,
                                                  api::RequestEditorFns)>;

// Calls a list operation. `page` is set only under --all: the lambda then copies the leaf's
// record and sets its `Page` to it; otherwise it passes the record as it is.
using PageCall =
    std::function<Result<http::Response>(api::ClientInterface&, const api::Context&,
                                         std::optional<int32_t> page, api::RequestEditorFns)>;

// Every leaf except list commands. The answer is rendered on run.out.
Status runLeaf(const RunContext& run, const LeafState& leaf, const Call& call);

// List commands: as runLeaf, or every page through `allPages` when --all is set.
Status runList(const RunContext& run, const LeafState& leaf, const PageCall& call);

}  // namespace tolvane::shell
