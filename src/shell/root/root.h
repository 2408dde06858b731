// The root command `tolvane-cli`, its global flags, and the program's one entry point.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "shell/run/run.h"

namespace tolvane::shell {

// Builds the whole command tree in start-up order: resource groups, then the root's
// configuration initializer and global flags, then `update` and `version`. The global flags
// write into `run`, the initializer fills its configuration, the leaves read it; the root
// prints on run.out and run.err. `run` must outlive the tree.
std::unique_ptr<cli::Command> newRootCommand(RunContext& run);

// Runs the command line against a tree built around `run`. Prints a failure's message once
// more, bare, on run.err (a failure of the configuration initializer, which stops the run
// before the command starts, is printed once, after "Error: ") and returns the exit status:
// an exit error's code, otherwise 1; 0 on success.
int Execute(RunContext& run, const std::vector<std::string>& args);

// The program: Execute over the process arguments with the process streams.
int Execute(int argc, char** argv);

}  // namespace tolvane::shell
