// The commands the parser itself provides: `help` and `completion` with the hidden commands
// that answer the completion scripts.
#pragma once

#include "cli/command.h"

namespace tolvane::cli {

// Adds whichever of them `root` does not have yet.
void addBuiltinCommands(Command& root);

}  // namespace tolvane::cli
