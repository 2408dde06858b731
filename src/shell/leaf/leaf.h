// The road every generated leaf action takes: bindings, configuration, client, editor, call,
// then `respond` (or `allPages` for a list run with --all).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "api/client.h"
#include "cli/command.h"
#include "platform/base/result.h"
#include "platform/http/http.h"

namespace tolvane::shell {

// Calls the command's one operation with the given per-call editors. The generated lambda
// supplies the path arguments and the bound record (a copy of a body record).
using Call = std::function<Result<http::Response>(api::ClientInterface&, const api::Context&,
                                                  api::RequestEditorFns)>;

// Calls a list operation. `page` is set only under --all: the lambda then copies the bound
// record and sets its `Page` to it; otherwise it passes the bound record as it is.
using PageCall =
    std::function<Result<http::Response>(api::ClientInterface&, const api::Context&,
                                         std::optional<int32_t> page, api::RequestEditorFns)>;

// Every leaf except list commands.
Status runLeaf(cli::Command& cmd, const Call& call);

// List commands: as runLeaf, or every page through `allPages` when --all is set.
Status runList(cli::Command& cmd, const PageCall& call);

}  // namespace tolvane::shell
