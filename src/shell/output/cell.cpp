#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/base/quote.h"
#include "platform/json/scan.h"
#include "shell/output/cell_text.h"
#include "shell/output/table.h"

namespace tolvane::shell {

void showFrom(std::string& out, std::size_t from) {
  std::size_t i = from;
  for (; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if ((c < 0x20 && c != '\t' && c != '\n') || c >= 0x7F) break;
  }
  if (i == out.size()) return;  // plain ASCII, the usual case
  const std::string shown = visible(std::string_view(out).substr(from));
  out.resize(from);
  out += shown;
}

void appendGeneralNumber(double n, std::string& out) {
  if (n == 0) {
    out += std::signbit(n) ? "-0" : "0";
    return;
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::scientific);
  // buf holds [-]d[.ddd]e(+|-)XX: split into digits and exponent.
  const char* p = buf;
  if (*p == '-') out.push_back(*p++);
  char digitBuf[32];
  int nd = 0;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digitBuf[nd++] = *p;
  }
  const std::string_view digits(digitBuf, static_cast<std::size_t>(nd));
  const char* expText = p + 1;
  int exp = 0;
  std::from_chars(expText[0] == '+' ? expText + 1 : expText, res.ptr, exp);
  if (exp < -4 || exp >= 6) {
    out.push_back(digits[0]);
    if (nd > 1) {
      out.push_back('.');
      out.append(digits.substr(1));
    }
    out.push_back('e');
    out.push_back(exp < 0 ? '-' : '+');
    const int a = exp < 0 ? -exp : exp;
    if (a < 10) out.push_back('0');
    out += std::to_string(a);
    return;
  }
  const int point = exp + 1;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= nd) {
    out += digits;
    out.append(static_cast<std::size_t>(point - nd), '0');
  } else {
    out.append(digits.substr(0, static_cast<std::size_t>(point)));
    out.push_back('.');
    out.append(digits.substr(static_cast<std::size_t>(point)));
  }
}

void appendCellNumber(double n, std::string& out) {
  if (n == std::trunc(n) && n >= -9223372036854775808.0 && n < 9223372036854775808.0) {
    out += std::to_string(static_cast<int64_t>(n));
    return;
  }
  appendGeneralNumber(n, out);
}

void appendGenericText(const json::Value& v, std::string& out) {
  switch (v.kind()) {
    case json::Value::Kind::kNull:
      out += "<nil>";
      return;
    case json::Value::Kind::kBool:
      out += v.boolean() ? "true" : "false";
      return;
    case json::Value::Kind::kNumber:
      appendGeneralNumber(v.number(), out);
      return;
    case json::Value::Kind::kString:
      appendShown(v.string(), out);
      return;
    case json::Value::Kind::kArray: {
      out.push_back('[');
      bool first = true;
      for (const auto& item : v.array()) {
        if (!first) out.push_back(' ');
        first = false;
        appendGenericText(item, out);
      }
      out.push_back(']');
      return;
    }
    case json::Value::Kind::kObject: {
      out += "map[";
      bool first = true;
      for (const auto& [name, item] : v.object()) {
        if (!first) out.push_back(' ');
        first = false;
        appendShown(name, out);
        out.push_back(':');
        appendGenericText(item, out);
      }
      out.push_back(']');
      return;
    }
  }
}

std::string cell(const json::Value* v) {
  std::string out;
  if (v == nullptr) return out;
  switch (v->kind()) {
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

namespace {

// Whether a number literal is already its own cell text: an integer of up to 15 digits
// (exact, so printed as written; "-0" reads as 0), or a fraction of up to 15 significant
// digits without trailing zeros or exponent whose decimal exponent lies in [-4, 6).
bool isOwnCellText(std::string_view lit) {
  std::size_t i = lit[0] == '-' ? 1 : 0;
  const std::size_t intStart = i;
  while (i < lit.size() && lit[i] >= '0' && lit[i] <= '9') ++i;
  const std::size_t intDigits = i - intStart;
  if (i == lit.size()) return intDigits <= 15 && lit != "-0";
  if (lit[i] != '.' || lit.back() == '0') return false;
  const std::size_t fracStart = ++i;
  while (i < lit.size() && lit[i] >= '0' && lit[i] <= '9') ++i;
  if (i != lit.size()) return false;  // an exponent
  const std::size_t fracDigits = i - fracStart;
  if (intDigits == 1 && lit[intStart] == '0') {
    std::size_t zeros = 0;
    while (lit[fracStart + zeros] == '0') ++zeros;
    return zeros <= 3 && fracDigits - zeros <= 15;
  }
  return intDigits <= 6 && intDigits + fracDigits <= 15;
}

}  // namespace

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
  if (isOwnCellText(lit)) {
    out += lit;
    return;
  }
  appendCellNumber(json::numberValue(lit), out);
}

}  // namespace tolvane::shell
