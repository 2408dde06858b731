// UTF-8 sequence checks shared by the JSON reader and writer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvane::json::utf8 {

// Length of the sequence that starts at p (p < end, *p >= 0x80). `valid` tells whether it
// is a well-formed character; when it is not, the length covers the maximal subpart that
// one U+FFFD replaces (at least one byte).
inline std::size_t sequence(const unsigned char* p, const unsigned char* end, bool& valid) {
  const unsigned char b = *p;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  std::size_t need = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    valid = false;
    return 1;
  }
  std::size_t n = 1;
  for (; n <= need; ++n) {
    if (p + n >= end) break;
    const unsigned char c = p[n];
    if (c < lo || c > hi) break;
    lo = 0x80;
    hi = 0xBF;
  }
  valid = n == need + 1;
  return n;
}

// Appends the UTF-8 form of a code point (no surrogates, at most U+10FFFF).
template <typename Out>
inline void append(uint32_t cp, Out& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

inline constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace tolvane::json::utf8
