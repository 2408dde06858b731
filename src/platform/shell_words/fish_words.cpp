/*
 * Leaves a word of plain characters bare and puts any other in single quotes, so it's becomes
 * 'it\'s'.
 */
#include "platform/shell_words/fish_words.h"

namespace tolvane::shell_words {

std::string fishQuoted(std::string_view word) {
  // A leading '%' is fish's process expansion (%self).
  bool plain = !word.empty() && word[0] != '%';
  for (char c : word) {
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("-_./:=@%+,").find(c) != std::string_view::npos);
  }
  // An empty word is never plain: written bare, it would vanish from the command line.
  if (plain) return std::string(word);
  std::string out = "'";
  for (char c : word) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out + "'";
}

}  // namespace tolvane::shell_words
