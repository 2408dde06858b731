// Shortest round-trip digits of a floating-point number and their decimal layouts, shared
// by the JSON writer and the table's number cells (which differ only in when they choose
// the exponent form and how they spell its exponent).
#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane::json {

// A finite, non-zero number as d.ddd x 10^exp10: its sign, its digits without the point.
struct ShortestDigits {
  bool negative = false;
  char digits[32];
  int ndigits = 0;
  int exp10 = 0;

  std::string_view view() const { return {digits, static_cast<std::size_t>(ndigits)}; }
};

template <typename F>
ShortestDigits shortestDigits(F v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  ShortestDigits s;
  const char* p = buf;
  if (*p == '-') {
    s.negative = true;
    ++p;
  }
  for (; p < res.ptr && *p != 'e'; ++p) {
    if (*p != '.') s.digits[s.ndigits++] = *p;
  }
  ++p;  // 'e'
  int sign = 1;
  if (*p == '-') sign = -1;
  ++p;
  int e = 0;
  for (; p < res.ptr; ++p) e = e * 10 + (*p - '0');
  s.exp10 = sign * e;
  return s;
}

// The digits in plain notation: "0.00015", "1500", "1.5".
inline void appendPlainDecimal(std::string_view digits, int exp10, std::string& out) {
  const int point = exp10 + 1;  // digits before the decimal point
  const int n = static_cast<int>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
  } else {
    out.append(digits.substr(0, static_cast<std::size_t>(point)));
    out.push_back('.');
    out.append(digits.substr(static_cast<std::size_t>(point)));
  }
}

// The digits in exponent form, the exponent signed and at least `exponentDigits` long:
// "1.5e-7" with 1, "1.5e-07" with 2.
inline void appendExponentDecimal(std::string_view digits, int exp10, int exponentDigits,
                                  std::string& out) {
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits.substr(1));
  }
  out.push_back('e');
  out.push_back(exp10 < 0 ? '-' : '+');
  const std::string exponent = std::to_string(exp10 < 0 ? -exp10 : exp10);
  if (static_cast<int>(exponent.size()) < exponentDigits) {
    out.append(static_cast<std::size_t>(exponentDigits) - exponent.size(), '0');
  }
  out += exponent;
}

}  // namespace tolvane::json
