// Words for PowerShell: as its completion hands them over, and written back for it.
//
// The PowerShell script passes every word of the line as typed (quotes and backtick escapes
// included), since PowerShell (before 7.3) mangles quotes and empty words on their way to a
// native program. PowerShell then puts each candidate in place of the whole word under the
// cursor, so a candidate must carry its own quotes where it needs them.
//
// PowerShell reads more than ASCII specially: every Unicode space separator (U+00A0, U+2000
// to U+200A, U+3000, ...) and U+0085 split words, U+2018 to U+201B end a single-quoted string
// as ' does, U+201C to U+201E a double-quoted one as " does, and a word starting with U+2013,
// U+2014 or U+2015 is a parameter as if it started with '-'. Those tables live in this
// module's source, once, for the writer here and for the script's own run-time quoting.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::shell_words {

struct PowerShellWord {
  std::string text;    // what the word says: quotes removed, backtick escapes resolved
  char openQuote = 0;  // '\'' or '"' when the word ends inside that quote, else 0
};

// Reads a word as PowerShell passes it to a program: '...' literal ('' is one quote),
// "..." with backtick escapes ("" is one quote; $ is left as written, the completion does
// not expand variables), bare text with backtick escapes.
PowerShellWord readPowerShellWord(std::string_view typed);

// Whether PowerShell would read `word`, typed bare, as anything but one argument holding
// exactly `word` (white space, a quote, a special character, a parameter, a wildcard).
bool powerShellNeedsQuotes(std::string_view word);

// `value` as a whole word that PowerShell reads back as itself: bare when nothing in it is
// special, else in the quote the typed word opened, single quotes when none.
std::string powerShellWritten(std::string_view value, char openQuote);

// `word` for a line to paste: bare only when it is plain ASCII that needs no quotes,
// otherwise single-quoted.
std::string powerShellQuoted(std::string_view word);

// `text` in single quotes, each of the five single quotes doubled.
std::string powerShellSingleQuoted(std::string_view text);
// `text` as it stands inside a single-quoted word, and inside a double-quoted one (a
// backtick before `, $ and each of the four double quotes).
std::string powerShellSingleQuotedText(std::string_view text);
std::string powerShellDoubleQuotedText(std::string_view text);

// .NET regular expressions for a script that quotes at run time, to be used case-sensitively
// (-cmatch, -creplace): one that matches a word powerShellNeedsQuotes says yes to, and one
// that matches each single quote (to double).
std::string powerShellNeedsQuotesPattern();
std::string powerShellSingleQuotePattern();

}  // namespace tolvane::shell_words
