// "Did you mean this?" candidates for a mistyped command name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace tolvane::cli {

// Visible subcommands of `parent` whose name is within edit distance 2 of `word` or starts
// with it, both ignoring case; sorted by name.
std::vector<std::string> suggestionsFor(const Command& parent, std::string_view word);

// Levenshtein distance between two texts, ignoring ASCII case.
std::size_t editDistanceIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tolvane::cli
