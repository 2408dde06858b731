// The commands the parser itself provides: `help` and `completion` with the hidden commands
// that answer the completion scripts.
#pragma once

#include <string>

#include "cli/command.h"
#include "cli/completion.h"

namespace tolvane::cli {

// Adds whichever of them `root` does not have yet. The completion queries ask `values` for
// the values of flags and arguments. `ownFileName`, the running program's file name, is one
// more name the PowerShell script registers.
void addBuiltinCommands(Command& root, ValueCompleter values = {}, std::string ownFileName = {});

}  // namespace tolvane::cli
