// Words for fish, which reads backslash escapes of \ and ' even inside single quotes.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::shell_words {

// `word` as one whole word that fish reads back as itself: unchanged when it holds only
// plain characters, otherwise in single quotes with \ and ' escaped by a backslash.
std::string fishQuoted(std::string_view word);

}  // namespace tolvane::shell_words
