/*
 * Turns a word as typed in PowerShell into the text it stands for, and writes a text back as a
 * word. The reader walks the bytes with one piece of state, the quote it is inside; what remains
 * of it at the end tells the caller which quote is still open. Passing that quote to the writer
 * keeps the style the user began. Both directions use the same test for typographic quotes, so
 * what the writer escapes is what the reader would otherwise treat as a quote.
 */
#include "cli/powershell_words.h"

#include "platform/base/quote.h"

namespace tolvane::cli {

namespace {

// PowerShell reads the typographic quotes as quotes too (UTF-8 of U+2018 to U+201E).
bool typographicQuoteAt(std::string_view s, std::size_t i, bool single) {
  // The length is checked first, so a sequence cut off at the end of the word is ordinary text.
  if (s.size() < i + 3 || s[i] != '\xe2' || s[i + 1] != '\x80') return false;
  const auto c = static_cast<unsigned char>(s[i + 2]);
  return single ? c >= 0x98 && c <= 0x9b : c >= 0x9c && c <= 0x9e;
}

// Folds each quote form to its ASCII kind, so an opening quote may be closed by another form of
// that kind. Gives 0 for other bytes; `i` must be inside `s`.
char quoteAt(std::string_view s, std::size_t i) {
  if (s[i] == '\'' || typographicQuoteAt(s, i, true)) return '\'';
  if (s[i] == '"' || typographicQuoteAt(s, i, false)) return '"';
  return 0;
}

// Valid only where quoteAt found a quote: whatever is not ASCII is taken to be three bytes.
std::size_t quoteLength(std::string_view s, std::size_t i) {
  return s[i] == '\'' || s[i] == '"' ? 1 : 3;
}

char backtickEscape(char c) {
  switch (c) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case '0':
      return '\0';
    default:
      return c;
  }
}

}  // namespace

PowerShellWord readPowerShellWord(std::string_view typed) {
  PowerShellWord word;
  std::size_t i = 0;
  while (i < typed.size()) {
    const char quote = quoteAt(typed, i);
    if (word.openQuote == 0) {
      if (quote != 0) {
        word.openQuote = quote;
        i += quoteLength(typed, i);
      } else if (typed[i] == '`' && i + 1 < typed.size()) {
        word.text += backtickEscape(typed[i + 1]);
        i += 2;
      } else {
        // A backtick that ends the word has nothing to escape and lands here as itself.
        word.text += typed[i++];
      }
    } else if (word.openQuote == '"' && typed[i] == '`' && i + 1 < typed.size()) {
      word.text += backtickEscape(typed[i + 1]);
      i += 2;
    } else if (quote == word.openQuote) {
      const std::size_t after = i + quoteLength(typed, i);
      // A doubled quote inside its own kind stands for one.
      if (after < typed.size() && quoteAt(typed, after) == word.openQuote) {
        // Keeps the second quote of the pair as written, so a doubled typographic quote stays
        // typographic.
        word.text += typed.substr(after, quoteLength(typed, after));
        i = after + quoteLength(typed, after);
      } else {
        word.openQuote = 0;
        i = after;
      }
    } else {
      word.text += typed[i++];
    }
  }
  return word;
}

std::string powerShellWritten(std::string_view value, char openQuote) {
  // An empty value needs quotes, or there would be no word at all.
  bool special = value.empty();
  for (std::size_t i = 0; i < value.size() && !special; ++i) {
    special = std::string_view(" \t'\"`$,;(){}|&<>@#").find(value[i]) != std::string_view::npos ||
              typographicQuoteAt(value, i, true) || typographicQuoteAt(value, i, false);
  }
  if (!special && openQuote == 0) return std::string(value);
  std::string out;
  if (openQuote == '"') {
    out = "\"";
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '`' || value[i] == '"' || value[i] == '$' ||
          typographicQuoteAt(value, i, false)) {
        // For a typographic quote the backtick goes before its first byte. The other two bytes
        // match no test and follow unchanged, and the reader joins them again.
        out += '`';
      }
      out += value[i];
    }
    return out + "\"";
  }
  return powerShellSingleQuoted(value);
}

}  // namespace tolvane::cli
