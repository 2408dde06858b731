// Low-level access to JSON text without building values, for renderers that stream large
// answers straight from the body. Everything but `validate` assumes text that `validate`
// accepted; positions are byte offsets into that text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace tolvane::json {

// How far ahead of its reading a pass over a whole body asks for the bytes: the validator
// and the indented writer each read the body once from memory, and the loads that waited on
// it were the largest part of both.
inline constexpr std::size_t kPrefetchAhead = 1024;

// Whether the text is exactly one JSON value by the shared reading rules; the error is
// the one `parse` would report.
Status validate(std::string_view text);

// White space past the compact separators, the rare case the inline skipSpace hands on.
std::size_t skipSpaceRun(std::string_view text, std::size_t pos);
// Inline with the one test that settles most calls: compact answers have no white space.
inline std::size_t skipSpace(std::string_view text, std::size_t pos) {
  if (pos < text.size() && static_cast<unsigned char>(text[pos]) > ' ') return pos;
  return skipSpaceRun(text, pos);
}
// The position just after the value that starts at `pos`.
std::size_t skipValue(std::string_view text, std::size_t pos);
std::size_t skipString(std::string_view text, std::size_t pos);
// Just past the closing quote of the string whose content goes on at `pos`, a position
// inside the literal that is not inside an escape.
std::size_t skipStringFrom(std::string_view text, std::size_t pos);
std::size_t skipNumber(std::string_view text, std::size_t pos);
// skipNumber that also tells whether the literal is digits only.
std::size_t skipNumber(std::string_view text, std::size_t pos, bool& digitsOnly);
// skipNumber that also tells whether the literal is already in the writer's shortest form
// (numberKeepsItsText, which is defined by it), in one pass over its digits: up to 15
// significant digits, no exponent, no trailing fraction zeros, no more than five zeros
// after the point before the first significant digit.
inline std::size_t skipNumberKeeping(std::string_view text, std::size_t pos, bool& keeps) {
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const auto digitAt = [&](std::size_t i) {
    return i < n && static_cast<unsigned>(t[i] - '0') < 10u;
  };
  std::size_t i = pos;
  if (i < n && t[i] == '-') ++i;
  const std::size_t intStart = i;
  while (digitAt(i)) ++i;
  const std::size_t intDigits = i - intStart;
  if (i == n || (t[i] != '.' && t[i] != 'e' && t[i] != 'E')) {
    keeps = intDigits <= 15;
    return i;
  }
  keeps = false;
  if (t[i] != '.') return skipNumber(text, i);
  const std::size_t fracStart = ++i;
  while (digitAt(i)) ++i;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) return skipNumber(text, i);
  if (t[i - 1] == '0') return i;
  std::size_t significant = intDigits + (i - fracStart);
  if (intDigits == 1 && t[intStart] == '0') {
    std::size_t zeros = 0;
    while (t[fracStart + zeros] == '0') ++zeros;
    if (zeros >= 6) return i;  // below 1e-6: exponent form
    significant = i - fracStart - zeros;
  }
  keeps = significant <= 15;
  return i;
}
// skipString that also tells whether the literal is plain (see isPlainString).
std::size_t skipStringPlain(std::string_view text, std::size_t pos, bool& plain);
// skipString that also tells whether requoteString would write the literal as it stands:
// plain, or holding only valid UTF-8 other than U+2028 and U+2029 and escapes spelled as
// the writer spells them (\" \\ \b \f \n \r \t, and \u in lower-case hex for the characters
// it escapes so).
std::size_t skipStringKept(std::string_view text, std::size_t pos, bool& kept);

// Appends the decoded content of the string literal at `pos` (its opening quote);
// returns the position after the closing quote. Invalid UTF-8 becomes U+FFFD.
std::size_t decodeString(std::string_view text, std::size_t pos, std::string& out);
// Appends the literal at `pos` as the writer would quote its decoded content.
std::size_t requoteString(std::string_view text, std::size_t pos, std::string& out);
// Whether the literal at `pos` decodes to its own bytes and the writer would copy it as
// it stands (no escapes, nothing outside printable ASCII, no <, > or &).
bool isPlainString(std::string_view text, std::size_t pos, std::size_t end);

// The double a number literal reads as.
double numberValue(std::string_view literal);
// Appends what the writer makes of a number literal (formatNumber of its value).
void requoteNumber(std::string_view literal, std::string& out);
// Whether requoteNumber copies the literal as it stands (it is already in shortest form).
bool numberKeepsItsText(std::string_view literal);

}  // namespace tolvane::json
