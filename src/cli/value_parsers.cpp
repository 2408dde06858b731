/*
 * Converts flag text to int32, float or bool, accepting a fixed grammar and nothing around it, not
 * even spaces. Integers are read digit by digit; floats are checked by hand and then converted by
 * strtof; bools are looked up in two lists. Failures return an Error quoting the whole original
 * text, with bad syntax kept apart from values that do not fit.
 */
#include "cli/value_parsers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/base/quote.h"

namespace tolvane::cli {
namespace {

Error syntaxError(std::string_view text) {
  return Error::plain("parsing " + quote(text) + ": invalid syntax");
}

Error rangeError(std::string_view text) {
  return Error::plain("parsing " + quote(text) + ": value out of range");
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Larger than any base, so the caller's single `d >= base` test rejects characters that are no
  // digit at all.
  return 99;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

Result<std::int32_t> parseInt32(std::string_view text) {
  // `s` is eaten from the front while `text` stays whole for the error messages.
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return syntaxError(text);

  int base = 10;
  // A base prefix counts as a digit, so one underscore may follow it.
  bool afterDigit = false;
  // A lone "0" is too short for this branch and is read as decimal.
  if (s.size() >= 2 && s[0] == '0') {
    const char p = s[1];
    if (p == 'x' || p == 'X') base = 16;
    if (p == 'o' || p == 'O') base = 8;
    if (p == 'b' || p == 'B') base = 2;
    if (base != 10) {
      s.remove_prefix(2);
      afterDigit = true;
      if (s.empty()) return syntaxError(text);
    } else {
      // The 0 is left in place for the loop, which lets "0_7" pass; "08" fails because 8 is no
      // octal digit.
      base = 8;  // leading 0: the 0 itself is a digit of the octal number
    }
  }

  std::uint64_t value = 0;
  bool overflow = false;
  bool sawDigit = false;
  bool lastUnderscore = false;
  for (char c : s) {
    if (c == '_') {
      // Refuses a leading underscore and a second one in a row.
      if (!afterDigit) return syntaxError(text);
      afterDigit = false;
      lastUnderscore = true;
      continue;
    }
    const int d = digitValue(c);
    if (d >= base) return syntaxError(text);
    afterDigit = true;
    lastUnderscore = false;
    sawDigit = true;
    // After an overflow the digits are still checked but no longer added, so malformed text is a
    // syntax error however large its number. Until then `value` is at most 2^32 and the base at
    // most 16, so the 64-bit product cannot wrap.
    if (!overflow) {
      value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      if (value > (std::uint64_t{1} << 32)) overflow = true;
    }
  }
  // Catches "1_", and "0x_", where the prefix allowed an underscore but no digit came.
  if (!sawDigit || lastUnderscore) return syntaxError(text);

  // The negative side reaches one further: 2147483648 fits only with a minus sign.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
  if (overflow || value > limit) return rangeError(text);
  // Signed 64 bits hold 2^31, so negating before the narrowing cast cannot overflow.
  const auto magnitude = static_cast<std::int64_t>(value);
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

Result<float> parseFloat32(std::string_view text) {
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Digits on both sides of the point are counted together, so ".5" and "5." pass while "." fails.
  std::size_t mantissaDigits = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissaDigits += digits();
  }
  if (mantissaDigits == 0) return syntaxError(text);
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return syntaxError(text);
  }
  if (i != text.size()) return syntaxError(text);

  // The text is validated above, so strtof sees a plain number (the program keeps the C locale).
  const std::string copy(text);
  // strtof leaves errno alone on success, so an old ERANGE would otherwise be mistaken for its
  // own.
  errno = 0;
  const float value = std::strtof(copy.c_str(), nullptr);
  // Only overflow is an error; values below the smallest float round towards zero.
  if (errno == ERANGE && std::isinf(value)) return rangeError(text);
  return value;
}

Result<bool> parseBool(std::string_view text) {
  static constexpr std::string_view kTrue[] = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::string_view kFalse[] = {"0", "f", "F", "FALSE", "false", "False"};
  for (auto t : kTrue) {
    if (text == t) return true;
  }
  for (auto f : kFalse) {
    if (text == f) return false;
  }
  return syntaxError(text);
}

}  // namespace tolvane::cli
