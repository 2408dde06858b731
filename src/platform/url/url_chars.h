// Character classes of RFC 3986 shared by the URL module's sources.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane::url {

inline bool isAlpha(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool isDigit(unsigned char c) {
  return c >= '0' && c <= '9';
}

inline bool isUnreserved(unsigned char c) {
  return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

inline bool isSubDelim(unsigned char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

// -1 for a byte that is no hex digit.
inline int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Whether the '%' at s[i] starts a whole escape: two hex digits follow.
inline bool isEscapeAt(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0;
}

// "%XX" with upper-case hex digits.
std::string escapeByte(unsigned char c);

}  // namespace tolvane::url
