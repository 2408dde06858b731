// The `update` command: replaces the program's own file with the latest release.
#pragma once

#include "cli/command.h"
#include "shell/run/run.h"

namespace tolvane::shell {

// Adds `update` to `root`. It ignores positional arguments and needs no API configuration.
void addUpdateCommand(cli::Command& root, const RunContext& run);

}  // namespace tolvane::shell
