/*
 * Cuts a text at its commas and keeps, in order and with repeats, the pieces that are not empty
 * after trimming. White space is recognised by its UTF-8 bytes, so a multi-byte space is removed
 * whole. Text that yields no name gives nullopt, never an empty list.
 */
#include "shell/output/column_list.h"

namespace tolvane::shell {
namespace {

bool isSpace(unsigned char c, std::string_view s, std::size_t i, std::size_t& len) {
  // White space as the column list is trimmed: ASCII spaces and the Unicode space
  // characters (NEL, NBSP, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
  len = 1;
  if (c == ' ' || (c >= '\t' && c <= '\r')) return true;
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  if (c == 0xC2 && i + 1 < s.size() && (at(1) == 0x85 || at(1) == 0xA0)) {
    len = 2;
    return true;
  }
  // A three-byte space cannot fit in what is left; `len` is still 1 here.
  if (i + 2 >= s.size()) return false;
  len = 3;
  if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return true;
  if (c == 0xE2 && at(1) == 0x80 &&
      (at(2) <= 0x8A || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF)) {
    return true;
  }
  if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return true;
  if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return true;
  len = 1;
  return false;
}

std::string_view trimSpace(std::string_view s) {
  std::size_t len = 0;
  std::size_t start = 0;
  while (start < s.size() && isSpace(static_cast<unsigned char>(s[start]), s, start, len)) {
    start += len;
  }
  s.remove_prefix(start);
  // From the end: find the last character that is not a space.
  std::size_t end = 0;
  // isSpace() needs the first byte of a character, so the scan runs forward and `end` moves past
  // each non-space: for "x y " it becomes 1, then 3, and the inner space stays.
  for (std::size_t i = 0; i < s.size();) {
    if (isSpace(static_cast<unsigned char>(s[i]), s, i, len)) {
      i += len;
    } else {
      i += 1;
      while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
      end = i;
    }
  }
  return s.substr(0, end);
}

}  // namespace

std::optional<std::vector<std::string>> splitColumns(std::string_view text) {
  if (trimSpace(text).empty()) return std::nullopt;
  std::vector<std::string> names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece = trimSpace(text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (!piece.empty()) names.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    // After a trailing comma `start` equals the size, which substr() accepts, giving an empty last
    // piece.
    start = comma + 1;
  }
  if (names.empty()) return std::nullopt;
  return names;
}

}  // namespace tolvane::shell
