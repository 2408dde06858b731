/*
 * Reads number and unit pairs from left to right and sums them as milliseconds in a double. The
 * sum is checked against the cap after each pair and turned into an integer once, at the end.
 */
#include "platform/time/duration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace tolvane::time {

namespace {

// Beyond about a year a limit is no limit; capping keeps the arithmetic far from overflow.
constexpr double kMaxMilliseconds = 366.0 * 24 * 3600 * 1000;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

Result<std::chrono::milliseconds> parseDuration(std::string_view text) {
  // Only this exact text may lack a unit; "00" enters the loop and is refused.
  if (text == "0") return std::chrono::milliseconds{0};
  if (text.empty()) return Error::plain("empty duration");
  double total = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // Read by hand rather than with strtod, which follows the locale's decimal point.
    const std::size_t start = i;
    double number = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) number = number * 10 + (text[i] - '0');
    // Digits on both sides of the point are counted together, so ".5s" and "2.s" pass while ".s"
    // has none and fails.
    std::size_t digits = i - start;
    if (i < text.size() && text[i] == '.') {
      double weight = 0.1;
      for (++i; i < text.size() && isDigit(text[i]); ++i, ++digits, weight /= 10) {
        number += (text[i] - '0') * weight;
      }
    }
    if (digits == 0) return Error::plain("expected a number at " + std::string(text.substr(start)));
    // The unit runs to the next digit or point, so "5 s" yields a unit with a leading space, which
    // is refused.
    const std::size_t unitStart = i;
    while (i < text.size() && !isDigit(text[i]) && text[i] != '.') ++i;
    const std::string_view unit = text.substr(unitStart, i - unitStart);
    double scale = 0;
    if (unit == "ms") {
      scale = 1;
    } else if (unit == "s") {
      scale = 1000;
    } else if (unit == "m") {
      scale = 60 * 1000;
    } else if (unit == "h") {
      scale = 3600 * 1000;
    } else if (unit.empty()) {
      return Error::plain("missing unit after " + std::string(text.substr(start, i - start)) +
                          " (use h, m, s or ms)");
    } else {
      return Error::plain("unknown unit " + std::string(unit) + " (use h, m, s or ms)");
    }
    total += number * scale;
    // Checked before the conversion to an integer, which could not hold a huge double. 9000h is
    // 32400000000 ms, above the cap of 31622400000.
    if (total > kMaxMilliseconds) return Error::plain("longer than a year");
  }
  if (total == 0) return std::chrono::milliseconds{0};
  // Part of a millisecond rounds up: 1.5ms becomes 2.
  return std::chrono::milliseconds{std::max<std::int64_t>(1, std::llround(std::ceil(total)))};
}

}  // namespace tolvane::time
