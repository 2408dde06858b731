/*
 * Makes the text of a table cell from a JSON value, by two routes: cell works on a parsed value,
 * appendCellFromRaw on the JSON text at a position. Both routes must print a value alike, so the
 * shortcuts for raw numbers follow the rules of appendCellNumber and appendGeneralNumber, and a
 * change to those rules has to reach the shortcuts too. Arrays and objects from either route end
 * in appendGenericText.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/base/quote.h"
#include "platform/json/decimal.h"
#include "platform/json/scan.h"
#include "platform/json/walk.h"
#include "shell/output/cell_text.h"
#include "shell/output/table.h"

namespace tolvane::shell {

// Scans what was appended from `from` on and rewrites that tail only when it meets a control
// character other than tab and newline, or a sequence shownLengthAt gives no length for. Text
// before `from` stays untouched.
void showFrom(std::string& out, std::size_t from) {
  const auto* p = reinterpret_cast<const unsigned char*>(out.data());
  const auto* end = p + out.size();
  std::size_t i = from;
  for (; i < out.size(); ++i) {
    const auto c = p[i];
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) break;
      continue;
    }
    const std::size_t n = shownLengthAt(p + i, end);
    if (n == 0) break;
    i += n - 1;
  }
  if (i == out.size()) return;  // nothing to show otherwise, the usual case
  // Built before the resize, because it is read from the very bytes the resize cuts off.
  const std::string shown = visible(std::string_view(out).substr(from));
  out.resize(from);
  out += shown;
}

void appendGeneralNumber(double n, std::string& out) {
  if (n == 0) {
    out += std::signbit(n) ? "-0" : "0";
    return;
  }
  const json::ShortestDigits s = json::shortestDigits(n);
  if (s.negative) out.push_back('-');
  // exp10 is the power of ten of the first digit: 123456.5 has 5 and prints plainly, 1234567.5 has
  // 6 and takes the exponent form.
  if (s.exp10 < -4 || s.exp10 >= 6) {
    json::appendExponentDecimal(s.view(), s.exp10, 2, out);
  } else {
    json::appendPlainDecimal(s.view(), s.exp10, out);
  }
}

void appendCellNumber(double n, std::string& out) {
  // The upper bound is strict because 2^63 does not fit int64_t and casting it would be undefined;
  // -2^63 does fit. NaN and infinities fail the test. Negative zero passes and prints as "0".
  if (n == std::trunc(n) && n >= -9223372036854775808.0 && n < 9223372036854775808.0) {
    out += std::to_string(static_cast<int64_t>(n));
    return;
  }
  appendGeneralNumber(n, out);
}

// Writes {"a":1,"b":[true,null]} as map[a:1 b:[true <nil>]]. Numbers in here skip the whole-number
// rule of appendCellNumber, so 1000000 takes the exponent form inside an array but prints as
// 1000000 in a cell of its own.
void appendGenericText(const json::Value& root, std::string& out) {
  // Walked rather than recursed into: a cell may nest as deep as the reader accepts.
  struct Texts {
    std::string& out;
    bool enter(const json::Value& v) {
      switch (v.kind()) {
        case json::Value::Kind::kNull:
          out += "<nil>";
          return false;
        case json::Value::Kind::kBool:
          out += v.boolean() ? "true" : "false";
          return false;
        case json::Value::Kind::kNumber:
          appendGeneralNumber(v.number(), out);
          return false;
        case json::Value::Kind::kString:
          appendShown(v.string(), out);
          return false;
        case json::Value::Kind::kArray:
          out.push_back('[');
          return true;
        case json::Value::Kind::kObject:
          out += "map[";
          return true;
      }
      return false;
    }
    void child(const json::Value& container, std::size_t i, std::size_t) {
      if (i > 0) out.push_back(' ');
      if (container.isObject()) {
        appendShown(container.object().members()[i].first, out);
        out.push_back(':');
      }
    }
    void leave(const json::Value&, std::size_t) { out.push_back(']'); }
  } texts{out};
  json::walk(root, texts);
}

std::string cell(const json::Value* v) {
  std::string out;
  if (v == nullptr) return out;
  switch (v->kind()) {
    // A null cell stays empty like a missing value; "<nil>" appears only inside arrays and
    // objects.
    case json::Value::Kind::kNull:
      break;
    case json::Value::Kind::kBool:
      out = v->boolean() ? "true" : "false";
      break;
    case json::Value::Kind::kNumber:
      appendCellNumber(v->number(), out);
      break;
    case json::Value::Kind::kString:
      appendShown(v->string(), out);
      break;
    default:
      appendGenericText(*v, out);
      break;
  }
  return out;
}

// Whether a number literal already reads exactly as its cell text and can be copied. It expects a
// non-empty JSON number, since it looks at the first character unchecked.
bool isOwnCellNumber(std::string_view lit) {
  std::size_t i = lit[0] == '-' ? 1 : 0;
  const std::size_t intStart = i;
  while (i < lit.size() && lit[i] >= '0' && lit[i] <= '9') ++i;
  const std::size_t intDigits = i - intStart;
  // Whole numbers of up to 15 digits are exact in a double. "-0" is left out because its cell text
  // is "0".
  if (i == lit.size()) return intDigits <= 15 && lit != "-0";
  // An exponent ends the shortcut, and so does a trailing zero: "1.50" has to print as 1.5.
  if (lit[i] != '.' || lit.back() == '0') return false;
  const std::size_t fracStart = ++i;
  while (i < lit.size() && lit[i] >= '0' && lit[i] <= '9') ++i;
  if (i != lit.size()) return false;  // an exponent
  const std::size_t fracDigits = i - fracStart;
  if (intDigits == 1 && lit[intStart] == '0') {
    std::size_t zeros = 0;
    while (lit[fracStart + zeros] == '0') ++zeros;
    // Three zeros after the point put the first digit at 10^-4, the last power printed plainly:
    // "0.000123" is copied, "0.0000123" is not. The count above stops in time because the last
    // character is not a zero.
    return zeros <= 3 && fracDigits - zeros <= 15;
  }
  return intDigits <= 6 && intDigits + fracDigits <= 15;
}

namespace {

// The cell text of a literal with a fraction that is not all zeros, no exponent and at most
// 15 significant digits, made from its digits: such a decimal is the shortest form of the
// double it reads as (no other of at most 15 digits reads as that double), so it is what
// appendGeneralNumber would print. False for any other literal.
bool appendShortDecimal(std::string_view lit, std::string& out) {
  const bool negative = lit[0] == '-';
  const std::string_view unsigned_ = lit.substr(negative ? 1 : 0);
  std::size_t point = std::string_view::npos;
  for (std::size_t i = 0; i < unsigned_.size(); ++i) {
    if (unsigned_[i] == '.') point = i;
    if (unsigned_[i] == 'e' || unsigned_[i] == 'E') return false;
  }
  if (point == std::string_view::npos) return false;
  std::string_view fraction = unsigned_.substr(point + 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (fraction.empty()) return false;  // a whole number
  char digits[32];
  std::size_t n = 0;
  // For "0.0025" this starts at 0 and the three leading zeros bring it to -3, with "25" kept.
  int exp10 = static_cast<int>(point) - 1;  // of the first digit kept
  for (std::string_view part : {unsigned_.substr(0, point), fraction}) {
    for (char c : part) {
      if (n == 0 && c == '0') {
        --exp10;  // a leading zero
        continue;
      }
      if (n == 15) return false;
      digits[n++] = c;
    }
  }
  if (exp10 < -300) return false;  // far from where doubles keep 15 digits
  // Nothing is written before this point, so a false return leaves `out` as it was for the
  // caller's next attempt.
  if (negative) out.push_back('-');
  const std::string_view kept(digits, n);
  if (exp10 < -4 || exp10 >= 6) {
    json::appendExponentDecimal(kept, exp10, 2, out);
  } else {
    json::appendPlainDecimal(kept, exp10, out);
  }
  return true;
}

}  // namespace

// The first character tells the kind of value, so pos must be exactly on it, past any white space.
void appendCellFromRaw(std::string_view text, std::size_t pos, std::string& out) {
  switch (text[pos]) {
    case '"': {
      const std::size_t from = out.size();
      json::decodeString(text, pos, out);
      showFrom(out, from);
      return;
    }
    case 't':
      out += "true";
      return;
    case 'f':
      out += "false";
      return;
    case 'n':
      return;
    case '{':
    case '[': {
      const std::size_t end = json::skipValue(text, pos);
      auto v = json::parse(text.substr(pos, end - pos));
      if (v.ok()) appendGenericText(*v, out);
      return;
    }
    default:
      break;
  }
  const std::size_t end = json::skipNumber(text, pos);
  const std::string_view lit = text.substr(pos, end - pos);
  // Cheapest way first: "12.5" is copied, "1234567.5" is laid out from its digits, and "1e3" is
  // converted to a double and prints as 1000.
  if (isOwnCellNumber(lit)) {
    out += lit;
    return;
  }
  if (appendShortDecimal(lit, out)) return;
  appendCellNumber(json::numberValue(lit), out);
}

}  // namespace tolvane::shell
