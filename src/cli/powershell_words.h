// Words as PowerShell's completion hands them over, and candidates written back for it.
//
// The PowerShell script passes every word of the line as typed (quotes and backtick escapes
// included), since PowerShell (before 7.3) mangles quotes and empty words on their way to a
// native program. PowerShell then puts each candidate in place of the whole word under the
// cursor, so a candidate must carry its own quotes where it needs them.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::cli {

struct PowerShellWord {
  std::string text;    // what the word says: quotes removed, backtick escapes resolved
  char openQuote = 0;  // '\'' or '"' when the word ends inside that quote, else 0
};

// Reads a word as PowerShell passes it to a program: '...' literal ('' is one quote),
// "..." with backtick escapes ("" is one quote; $ is left as written, the completion does
// not expand variables), bare text with backtick escapes.
PowerShellWord readPowerShellWord(std::string_view typed);

// `value` as a whole word that PowerShell reads back as itself: bare when nothing in it is
// special, else in the quote the typed word opened, single quotes when none.
std::string powerShellWritten(std::string_view value, char openQuote);

}  // namespace tolvane::cli
