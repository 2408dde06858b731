#include "platform/shell_words/powershell_words.h"

#include <algorithm>
#include <span>

namespace tolvane::shell_words {

namespace {

// White space PowerShell splits words at: ASCII, NEL, and Unicode's space, line and
// paragraph separators (what .NET's \s holds too).
constexpr char32_t kSpaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                0x2029, 0x202F, 0x205F, 0x3000};
constexpr char32_t kSingleQuotes[] = {'\'', 0x2018, 0x2019, 0x201A, 0x201B};
constexpr char32_t kDoubleQuotes[] = {'"', 0x201C, 0x201D, 0x201E};
// Taken as '-' at a word's start: en dash, em dash, horizontal bar.
constexpr char32_t kDashes[] = {0x2013, 0x2014, 0x2015};
// Special anywhere in a bare word: expansion, grouping, separators, redirection, splatting,
// comments, escapes, and wildcards (a native program's bare argument is globbed off Windows).
constexpr std::string_view kSpecials = "`$,;(){}|&<>@#*?[";

bool among(std::span<const char32_t> set, char32_t c) {
  return std::find(set.begin(), set.end(), c) != set.end();
}

bool isParameterNameChar(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// The code point at s[i] and its length; an invalid byte stands for itself.
char32_t decodeAt(std::string_view s, std::size_t i, std::size_t& length) {
  const auto b = static_cast<unsigned char>(s[i]);
  length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (length == 0 || i + length > s.size()) {
    length = 1;
    return b;
  }
  char32_t c = length == 1 ? b : b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) {
      length = 1;
      return b;
    }
    c = c << 6 | (next & 0x3F);
  }
  return c;
}

bool isQuoteChar(char32_t c, bool single) {
  return among(single ? std::span<const char32_t>(kSingleQuotes) : kDoubleQuotes, c);
}

// The quote kind ('\'' or '"') at s[i] and its length in bytes.
char quoteAt(std::string_view s, std::size_t i, std::size_t& length) {
  const char32_t c = decodeAt(s, i, length);
  if (isQuoteChar(c, true)) return '\'';
  if (isQuoteChar(c, false)) return '"';
  return 0;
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

// A character class of .NET's regular expressions, each member as \uXXXX.
std::string regexClass(std::initializer_list<std::span<const char32_t>> sets,
                       std::string_view ascii = {}) {
  std::string out = "[";
  const auto add = [&](char32_t c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift : {12, 8, 4, 0}) out += kHex[(c >> shift) & 0xF];
  };
  for (const auto& set : sets) {
    for (char32_t c : set) add(c);
  }
  for (char c : ascii) add(static_cast<unsigned char>(c));
  return out + "]";
}

}  // namespace

PowerShellWord readPowerShellWord(std::string_view typed) {
  PowerShellWord word;
  std::size_t i = 0;
  while (i < typed.size()) {
    std::size_t length = 1;
    const char quote = quoteAt(typed, i, length);
    if (word.openQuote == 0) {
      if (quote != 0) {
        word.openQuote = quote;
        i += length;
      } else if (typed[i] == '`' && i + 1 < typed.size()) {
        word.text += backtickEscape(typed[i + 1]);
        i += 2;
      } else {
        word.text += typed[i++];
      }
    } else if (word.openQuote == '"' && typed[i] == '`' && i + 1 < typed.size()) {
      word.text += backtickEscape(typed[i + 1]);
      i += 2;
    } else if (quote == word.openQuote) {
      const std::size_t after = i + length;
      std::size_t nextLength = 1;
      // A doubled quote inside its own kind stands for one.
      if (after < typed.size() && quoteAt(typed, after, nextLength) == word.openQuote) {
        word.text += typed.substr(after, nextLength);
        i = after + nextLength;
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

bool powerShellNeedsQuotes(std::string_view word) {
  if (word.empty() || word[0] == '~' || word.starts_with("--%")) return true;
  std::size_t length = 1;
  if (among(kDashes, decodeAt(word, 0, length))) return true;
  // A word with one leading '-' is a parameter, which ends at the first character a
  // parameter name cannot hold ("-a.b" reaches a program as "-a" and ".b").
  const bool parameter = word.size() > 1 && word[0] == '-' && word[1] != '-';
  for (std::size_t i = 0; i < word.size(); i += length) {
    const char32_t c = decodeAt(word, i, length);
    if (among(kSpaces, c) || isQuoteChar(c, true) || isQuoteChar(c, false) ||
        (c < 0x80 && kSpecials.find(static_cast<char>(c)) != std::string_view::npos) ||
        (parameter && i > 0 && !isParameterNameChar(c))) {
      return true;
    }
  }
  return false;
}

std::string powerShellSingleQuotedText(std::string_view text) {
  std::string out;
  std::size_t length = 1;
  for (std::size_t i = 0; i < text.size(); i += length) {
    const char32_t c = decodeAt(text, i, length);
    out += text.substr(i, length);
    if (isQuoteChar(c, true)) out += text.substr(i, length);
  }
  return out;
}

std::string powerShellDoubleQuotedText(std::string_view text) {
  std::string out;
  std::size_t length = 1;
  for (std::size_t i = 0; i < text.size(); i += length) {
    const char32_t c = decodeAt(text, i, length);
    if (c == '`' || c == '$' || isQuoteChar(c, false)) out += '`';
    out += text.substr(i, length);
  }
  return out;
}

std::string powerShellSingleQuoted(std::string_view text) {
  return "'" + powerShellSingleQuotedText(text) + "'";
}

std::string powerShellWritten(std::string_view value, char openQuote) {
  if (openQuote == 0 && !powerShellNeedsQuotes(value)) return std::string(value);
  if (openQuote == '"') return "\"" + powerShellDoubleQuotedText(value) + "\"";
  return powerShellSingleQuoted(value);
}

std::string powerShellQuoted(std::string_view word) {
  const bool plainAscii = std::all_of(word.begin(), word.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("-_./:=%+").find(c) != std::string_view::npos;
  });
  return plainAscii && !powerShellNeedsQuotes(word) ? std::string(word)
                                                    : powerShellSingleQuoted(word);
}

std::string powerShellNeedsQuotesPattern() {
  // The same rules as powerShellNeedsQuotes, in the same order.
  return "^$|^~|^--%|^" + regexClass({kDashes}) + "|^-(?!-)[\\s\\S]*?[^-A-Za-z0-9_]|" +
         regexClass({kSpaces, kSingleQuotes, kDoubleQuotes}, kSpecials);
}

std::string powerShellSingleQuotePattern() {
  return regexClass({kSingleQuotes});
}

}  // namespace tolvane::shell_words
