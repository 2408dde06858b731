/*
 * Percent-encodes text for a query component or a path segment and decodes it again. Both encoders
 * work byte by byte, so a multi-byte UTF-8 character becomes several escapes. Decoding comes in a
 * lenient form, which keeps broken escapes as written, and a strict one, which checks the escapes
 * first and then hands over to the lenient one.
 */
#include "platform/url/url.h"
#include "platform/url/url_chars.h"

namespace tolvane::url {

namespace {

// The high four bits pick the first digit: 0xC3 gives 12 and 3, hence %C3.
void appendEscaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

std::string escapeQueryComponent(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::string escapePathSegment(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    bool keep =
        isUnreserved(c) || c == '$' || c == '&' || c == '+' || c == ':' || c == '=' || c == '@';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::string escapeByte(unsigned char c) {
  std::string out;
  appendEscaped(out, c);
  return out;
}

std::string percentDecode(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+' && plusIsSpace) {
      out += ' ';
    } else if (s[i] == '%' && isEscapeAt(s, i)) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      // Skipping both digits means decoded output is not decoded again: %2541 becomes %41, not A.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::optional<std::string> unescapeQueryComponent(std::string_view s) {
  // Stepping by three passes the digits of the escape just checked.
  for (std::size_t i = s.find('%'); i != s.npos; i = s.find('%', i + 3)) {
    if (!isEscapeAt(s, i)) return std::nullopt;
  }
  return percentDecode(s, true);
}

}  // namespace tolvane::url
