// Words for bash (and, written whole, for sh and zsh): the word under the cursor as bash
// holds it, and text written back so that bash reads it as itself.
//
// bash hands a completion function the word as typed, quotes and backslashes included,
// and puts each candidate in place of the text after the quote the word opened (or of the
// whole word when none is open) without quoting it. A candidate must therefore be written
// for that quoting state, or its quotes and `$(...)` would run when the line does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::shell_words {

// The quote a bash word is left open in: '\'', '"', '$' for $'...' (where backslash escapes
// are read), or 0 for none.
struct BashWord {
  std::string text;  // what the word says so far: quotes removed, escapes resolved
  char openQuote = 0;
};

BashWord readBashWord(std::string_view typed);

// `value` written to read back as itself where the cursor is inside `openQuote` (0:
// unquoted); nullopt when it cannot be written there safely (a control character, or '!'
// inside double quotes, which history expansion would read).
std::optional<std::string> bashWritten(std::string_view value, char openQuote);

// `word` as one whole word that sh, bash and zsh read back as itself: unchanged when it holds
// only plain characters, otherwise in single quotes (a quote inside as '\'').
std::string posixQuoted(std::string_view word);

// `text` as it stands between the single quotes of such a word.
std::string posixSingleQuotedText(std::string_view text);

}  // namespace tolvane::shell_words
