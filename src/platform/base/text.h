// Small text helpers shared across readers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tolvane {

// `s` without the spaces and tabs around it: the optional white space of HTTP header
// values and of the lists inside them.
inline std::string_view trimSpacesAndTabs(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// ASCII letters only, whatever the locale: schemes, header names, codings, hex digits and
// the program's own words are ASCII, and other bytes must pass through unchanged.
constexpr char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string asciiLowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiLower(c);
  return out;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

inline bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Whether the n bytes at a are those at b. For the short runs readers compare again and
// again, such as a record's member names against the previous record's: word compares,
// the last one overlapping, beat a call to memcmp.
inline bool sameBytes(const char* a, const char* b, std::size_t n) {
  const auto same = [](const char* x, const char* y, auto word) {
    std::memcpy(&word, x, sizeof word);
    decltype(word) other = 0;
    std::memcpy(&other, y, sizeof other);
    return word == other;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (!same(a + i, b + i, uint64_t{0})) return false;
    }
    return same(a + n - 8, b + n - 8, uint64_t{0});
  }
  if (n >= 4) return same(a, b, uint32_t{0}) && same(a + n - 4, b + n - 4, uint32_t{0});
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace tolvane
