#include "platform/shell_words/bash_words.h"

namespace tolvane::shell_words {
namespace {

bool isControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// ASCII characters every POSIX shell reads as themselves outside quotes, wherever they stand
// in a word.
bool isPlainAscii(char c) {
  return isAlnum(c) || std::string_view("-_./,:=@%+").find(c) != std::string_view::npos;
}

// Characters bash reads as themselves outside quotes, wherever they stand in a word.
bool isPlainUnquoted(unsigned char c) {
  return isPlainAscii(static_cast<char>(c)) || c >= 0x80;
}

// What `\c` stands for inside $'...'; 0 when bash keeps the backslash and the character.
char ansiCEscape(char c) {
  switch (c) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'e':
    case 'E':
      return '\x1b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    case '\\':
    case '\'':
    case '"':
    case '?':
      return c;
    default:
      return 0;
  }
}

}  // namespace

BashWord readBashWord(std::string_view typed) {
  BashWord word;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    const bool more = i + 1 < typed.size();
    if (word.openQuote == '\'') {
      if (c == '\'') {
        word.openQuote = 0;
      } else {
        word.text += c;
      }
    } else if (word.openQuote == '$') {
      if (c == '\'') {
        word.openQuote = 0;
      } else if (c == '\\' && more) {
        const char e = ansiCEscape(typed[++i]);
        if (e == 0) word.text += '\\';
        word.text += e == 0 ? typed[i] : e;
      } else if (c != '\\') {
        word.text += c;  // a last backslash waits for what comes next
      }
    } else if (word.openQuote == '"') {
      if (c == '"') {
        word.openQuote = 0;
      } else if (c == '\\' && more &&
                 std::string_view("$`\"\\").find(typed[i + 1]) != std::string_view::npos) {
        word.text += typed[++i];
      } else if (c != '\\' || more) {
        word.text += c;  // a backslash before anything else stays; a last one waits
      }
    } else if (c == '\'' || c == '"') {
      word.openQuote = c;
    } else if (c == '$' && more && (typed[i + 1] == '\'' || typed[i + 1] == '"')) {
      // $'...' reads backslash escapes; $"..." is a double-quoted string.
      word.openQuote = typed[++i] == '\'' ? '$' : '"';
    } else if (c == '\\') {
      if (more) word.text += typed[++i];
    } else {
      word.text += c;
    }
  }
  return word;
}

std::optional<std::string> bashWritten(std::string_view value, char openQuote) {
  std::string out;
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (isControl(c)) return std::nullopt;  // no quoting brings a line break back intact
    if (openQuote == '\'') {
      out += c == '\'' ? std::string_view("'\\''") : std::string_view(&ch, 1);
    } else if (openQuote == '$') {
      if (c == '\\' || c == '\'') out += '\\';
      out += ch;
    } else if (openQuote == '"') {
      if (c == '!') return std::nullopt;
      if (c == '\\' || c == '$' || c == '`' || c == '"') out += '\\';
      out += ch;
    } else {
      if (!isPlainUnquoted(c)) out += '\\';
      out += ch;
    }
  }
  return out;
}

std::string posixSingleQuotedText(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
  return out;
}

std::string posixQuoted(std::string_view word) {
  // A leading '=' is zsh's command-path expansion.
  bool plain = !word.empty() && word[0] != '=';
  for (char c : word) {
    plain = plain && isPlainAscii(c);
  }
  return plain ? std::string(word) : "'" + posixSingleQuotedText(word) + "'";
}

}  // namespace tolvane::shell_words
