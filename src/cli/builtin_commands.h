// The commands the parser itself provides: `help` and `completion` with the hidden commands
// that answer the completion scripts.
#pragma once

#include "cli/command.h"
#include "cli/completion.h"

namespace tolvane::cli {

// Adds whichever of them `root` does not have yet. The completion queries ask `values` for
// the values of flags and arguments.
void addBuiltinCommands(Command& root, ValueCompleter values = {});

}  // namespace tolvane::cli
