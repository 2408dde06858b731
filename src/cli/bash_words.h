// The word under the cursor as bash holds it, and candidates written back into it.
//
// bash hands a completion function the word as typed, quotes and backslashes included,
// and puts each candidate in place of the text after the quote the word opened (or of the
// whole word when none is open) without quoting it. A candidate must therefore be written
// for that quoting state, or its quotes and `$(...)` would run when the line does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::cli {

struct BashWord {
  std::string text;    // what the word says so far: quotes removed, escapes resolved
  char openQuote = 0;  // '\'' or '"' when the cursor is inside that quote, else 0
};

BashWord readBashWord(std::string_view typed);

// `value` written to read back as itself where the cursor is inside `openQuote` (0:
// unquoted); nullopt when it cannot be written there safely (a control character, or '!'
// inside double quotes, which history expansion would read).
std::optional<std::string> bashWritten(std::string_view value, char openQuote);

}  // namespace tolvane::cli
