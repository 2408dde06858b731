// How a flag's help text shows: its value placeholder and the text without back quotes.
#pragma once

#include <string>

#include "cli/flag.h"

namespace tolvane::cli {

struct FlagHelp {
  // The first back-quoted part of the help, else the kind's name; empty for a boolean flag.
  std::string placeholder;
  std::string text;
};

FlagHelp flagHelp(const Flag& f);

}  // namespace tolvane::cli
