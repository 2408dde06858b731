// Parsing the flags of the command a walk found: its own and the persistent ones above it.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "platform/base/result.h"

namespace tolvane::cli {

// Sets every flag given in `words` and collects the other words, in order, as positional
// arguments. "--" ends the flags. Stops at the first malformed, unknown or rejected flag.
Result<std::vector<std::string>> parseFlags(Command& cmd, const std::vector<std::string>& words);

}  // namespace tolvane::cli
