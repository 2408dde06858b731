/*
 * Translates between a bash word as typed and the text it stands for. readBashWord walks the bytes
 * once and reports the quote left open, which is the state bashWritten takes to write a candidate
 * that fits there.
 */
#include "cli/bash_words.h"

namespace tolvane::cli {
namespace {

bool isControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// Characters bash reads as themselves outside quotes, wherever they stand in a word.
bool isPlainUnquoted(unsigned char c) {
  // Bytes from 0x80 up count as plain, so a UTF-8 letter is not split by a backslash between its
  // bytes.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-_./,:=@%+").find(static_cast<char>(c)) != std::string_view::npos ||
         c >= 0x80;
}

}  // namespace

BashWord readBashWord(std::string_view typed) {
  BashWord word;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    if (word.openQuote == '\'') {
      if (c == '\'') {
        word.openQuote = 0;
      } else {
        word.text += c;
      }
    } else if (word.openQuote == '"') {
      if (c == '"') {
        word.openQuote = 0;
      } else if (c == '\\' && i + 1 < typed.size() &&
                 std::string_view("$`\"\\").find(typed[i + 1]) != std::string_view::npos) {
        // Inside double quotes a backslash escapes only these four characters: \$ gives $, but \c
        // keeps both.
        word.text += typed[++i];
      } else if (c != '\\' || i + 1 < typed.size()) {
        word.text += c;  // a backslash before anything else stays; a last one waits
      }
    } else if (c == '\'' || c == '"') {
      word.openQuote = c;
    } else if (c == '\\') {
      // A backslash at the very end has nothing to escape yet and is dropped.
      if (i + 1 < typed.size()) word.text += typed[++i];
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
      // Nothing can be escaped inside single quotes, so a quote closes them, adds \' and opens
      // them again.
      out += c == '\'' ? std::string_view("'\\''") : std::string_view(&ch, 1);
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

}  // namespace tolvane::cli
