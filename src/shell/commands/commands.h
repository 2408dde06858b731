// The resource command tree: one group per kind of portal record, one leaf per API operation.
#pragma once

#include "cli/command.h"

namespace tolvane::shell {

// Adds every resource group, with its leaves and their flags, to `root`.
void addResourceCommands(cli::Command& root);

}  // namespace tolvane::shell
