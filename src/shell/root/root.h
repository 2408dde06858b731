// The root command `tolvane-cli`, its global flags, and the program's one entry point.
#pragma once

#include <memory>

#include "cli/command.h"

namespace tolvane::shell {

// Builds the whole command tree in start-up order: resource groups, then the root's
// configuration initializer and global flags, then `update` and `version`.
std::unique_ptr<cli::Command> newRootCommand();

// Runs the program over the process arguments. Prints a failure's message once more, bare, on
// standard error and returns the exit status: an exit error's code, otherwise 1; 0 on success.
int Execute(int argc, char** argv);

}  // namespace tolvane::shell
