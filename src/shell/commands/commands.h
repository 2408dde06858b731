// The resource command tree: one group per kind of portal record, one leaf per API operation.
#pragma once

#include "cli/command.h"
#include "shell/run/run.h"

namespace tolvane::shell {

// Adds every resource group, with its leaves and their flags, to `root`. The leaves' actions
// read the configuration and the output settings from `run`, which must outlive the tree.
void addResourceCommands(cli::Command& root, const RunContext& run);

}  // namespace tolvane::shell
