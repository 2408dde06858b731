/*
 * Percent-encodes text byte by byte for query components and path segments, and decodes query
 * components. The encoders differ in the characters they keep and in the space, which is "+" in a
 * query and "%20" in a path.
 */
#include "platform/url/url.h"
#include "platform/url/url_chars.h"

namespace tolvane::url {

namespace {

// The byte is unsigned so that values from 0x80 up still index the table: 0xC3 becomes %C3.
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
      // This is unambiguous because a real plus sign is escaped as %2B.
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

std::optional<std::string> unescapeQueryComponent(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the text; "%4" at the end is refused.
      if (i + 2 >= s.size()) return std::nullopt;
      int hi = hexValue(s[i + 1]);
      int lo = hexValue(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace tolvane::url
