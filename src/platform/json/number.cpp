/*
 * Converts JSON number literals to floating-point values and back. Reading relies on
 * std::from_chars and looks at the literal's own digits only to tell overflow from underflow.
 * Writing settles zero and non-finite values first, then lays out the shortest digits plainly or
 * with an exponent. Requoting joins the two: a literal already in its final form is copied,
 * another is read and written again.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/json/decimal.h"
#include "platform/json/json.h"
#include "platform/json/number_literal.h"
#include "platform/json/scan.h"

namespace tolvane::json {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Where the first significant digit of a literal sits, as a power of ten, with the
// explicit exponent added (saturating): positive means the magnitude is at least 1.
long long decimalMagnitude(std::string_view lit) {
  // The literal must be a valid, non-empty JSON number: its bytes are indexed without checks here
  // and after the exponent mark.
  std::size_t i = lit[0] == '-' ? 1 : 0;
  long long pos = 0;  // power of ten of the current digit, counted from the point
  std::size_t intDigits = 0;
  while (i < lit.size() && isDigit(lit[i])) {
    ++intDigits;
    ++i;
  }
  long long magnitude = 0;
  bool found = false;
  // Leading digits of the integer part: the first non-zero one fixes the magnitude.
  for (std::size_t k = (lit[0] == '-' ? 1 : 0), d = 0; d < intDigits; ++k, ++d) {
    if (lit[k] != '0') {
      magnitude = static_cast<long long>(intDigits - d);
      found = true;
      break;
    }
  }
  if (i < lit.size() && lit[i] == '.') {
    ++i;
    for (; i < lit.size() && isDigit(lit[i]); ++i) {
      --pos;
      if (!found && lit[i] != '0') {
        // In "0.00015" the 1 is the fourth decimal, so pos is -4 and the magnitude -3.
        magnitude = pos + 1;
        found = true;
      }
    }
  }
  long long exp = 0;
  if (i < lit.size() && (lit[i] == 'e' || lit[i] == 'E')) {
    ++i;
    bool neg = false;
    if (lit[i] == '+' || lit[i] == '-') neg = lit[i++] == '-';
    for (; i < lit.size(); ++i) {
      // Further digits are dropped once exp reaches a billion, so a very long exponent cannot
      // overflow the integer.
      if (exp < 1'000'000'000) exp = exp * 10 + (lit[i] - '0');
    }
    if (neg) exp = -exp;
  }
  // Zero has no significant digit, so its exponent is ignored and 0e999 can never count as too
  // large.
  if (!found) return -1'000'000'000;  // zero
  return magnitude + exp;
}

// Keeping F as the caller's type gives a float its own digits: 0.1f is written 0.1, not
// 0.10000000149011612. The value must be finite and non-zero.
template <typename F>
void appendShortestJson(F v, bool exponentForm, std::string& out) {
  const ShortestDigits s = shortestDigits(v);
  if (s.negative) out.push_back('-');
  if (exponentForm) {
    appendExponentDecimal(s.view(), s.exp10, 1, out);
  } else {
    appendPlainDecimal(s.view(), s.exp10, out);
  }
}

}  // namespace

double literalValue(std::string_view lit, bool& overflow) {
  overflow = false;
  double v = 0;
  const auto res = std::from_chars(lit.data(), lit.data() + lit.size(), v);
  // from_chars reports the same error for both ends of the range. 1e400 has magnitude 401 and
  // overflows; -1e-400 has -399 and becomes -0.
  if (res.ec == std::errc::result_out_of_range) {
    if (decimalMagnitude(lit) > 0) {
      overflow = true;
      return 0;
    }
    return lit[0] == '-' ? -0.0 : 0.0;
  }
  return v;
}

// Drops the overflow flag, so a literal too large for a double comes back as 0; literalOverflows
// tells the two apart.
double numberValue(std::string_view literal) {
  bool overflow = false;
  return literalValue(literal, overflow);
}

void appendNumber(double n, std::string& out) {
  if (!std::isfinite(n)) {
    out += "null";
    return;
  }
  // Zero must be caught here, as the test below would otherwise choose the exponent form for it.
  if (n == 0) {
    out += std::signbit(n) ? "-0" : "0";
    return;
  }
  const double a = std::fabs(n);
  appendShortestJson(n, a < 1e-6 || a >= 1e21, out);
}

std::string formatNumber(double n) {
  std::string out;
  appendNumber(n, out);
  return out;
}

Result<std::string> formatFloat32(float n) {
  if (!std::isfinite(n)) {
    std::string shown = std::isnan(n) ? "NaN" : (n > 0 ? "+Inf" : "-Inf");
    return Error::plain("unsupported value: " + shown);
  }
  if (n == 0) return std::string(std::signbit(n) ? "-0" : "0");
  std::string out;
  const float a = std::fabs(n);
  // The bounds are floats on purpose: 1e-6f lies just below the double 1e-6, and comparing with
  // that would give it an exponent.
  appendShortestJson(n, a < 1e-6f || a >= 1e21f, out);
  return out;
}

bool numberKeepsItsText(std::string_view lit) {
  bool keeps = false;
  return skipNumberKeeping(lit, 0, keeps) == lit.size() && keeps;
}

void requoteNumber(std::string_view lit, std::string& out) {
  if (numberKeepsItsText(lit)) {
    out += lit;
    return;
  }
  // For example, "1.50" becomes "1.5" and "1e2" becomes "100".
  appendNumber(numberValue(lit), out);
}

std::optional<int32_t> readInt32(std::string_view raw) {
  int64_t v = 0;
  const auto res = std::from_chars(raw.data(), raw.data() + raw.size(), v);
  // from_chars stops at the first character it cannot use, so the end check is what refuses "1.5"
  // and "1e2".
  if (res.ec != std::errc() || res.ptr != raw.data() + raw.size()) return std::nullopt;
  // Parsing into 64 bits lets 2147483648 be read and then refused here rather than wrapped by the
  // cast.
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

}  // namespace tolvane::json
