// Finding the command a command line names, before any flag is parsed.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace tolvane::cli {

struct Walk {
  Command* command = nullptr;
  // The words left once the command names are taken out: flags, their values, arguments.
  std::vector<std::string> rest;
  // Set when the walk stopped at the root on a word that names no command.
  bool unknownAtRoot = false;
  std::string unknownWord;
};

// Matches words against subcommand names from `start` down, exactly and case-sensitively.
// Flags and their values are skipped; the first other word naming no subcommand ends the walk,
// as does "--".
Walk walkCommands(Command& start, const std::vector<std::string>& args);

// The flag with this letter among those `cmd` accepts (its own, then the persistent ones).
Flag* lookupShorthand(const Command& cmd, char letter);

}  // namespace tolvane::cli
