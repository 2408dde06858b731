/*
 * Turns text that may hold control or malformed bytes into printable text, and tests text for
 * control characters. The two escaping functions walk the input with one index and ask the same
 * UTF-8 check at each position: a length of 0 escapes a single byte, a longer sequence is handled
 * whole. The control test works on raw bytes instead and skips that check.
 */
#include "platform/base/quote.h"

#include <cstdint>

namespace tolvane {
namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not valid.
size_t utf8Length(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  uint32_t cp = 0;
  if (b < 0x80) return 1;
  // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as invalid, which also keeps the loop below
  // in bounds.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
  }
  // Refuses overlong forms, values past U+10FFFF and the UTF-16 surrogates, none of which is valid
  // UTF-8.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;
  }
  return n;
}

constexpr const char* kHex = "0123456789abcdef";

void appendByteEscape(std::string& out, unsigned char c) {
  out += "\\x";
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xF]);
}

}  // namespace

std::string quote(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = utf8Length(s, i);
    if (n == 0) {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
      // Only the bad byte is consumed, so valid text right after it is still recognised.
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        // Control characters without a short escape end up here: byte 0x1B becomes \x1b.
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0xF]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.push_back('"');
  return out;
}

std::string visible(std::string_view s, bool keepLineBreaks) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = utf8Length(s, i);
    if (n == 0) {
      appendByteEscape(out, c);
      ++i;
    } else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
      // U+0080 to U+009F: C1 controls, which some terminals obey like ESC sequences.
      out += "\\u00";
      out.push_back(kHex[static_cast<unsigned char>(s[i + 1]) >> 4]);
      out.push_back(kHex[s[i + 1] & 0xF]);
      i += 2;
    } else if (n > 1) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      // A carriage return is kept only directly before a line feed; alone it could send the cursor
      // back over text already shown.
      const bool lineBreak =
          keepLineBreaks && (c == '\n' || (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n'));
      if ((c < 0x20 || c == 0x7F) && c != '\t' && !lineBreak) {
        appendByteEscape(out, c);
      } else {
        out.push_back(static_cast<char>(c));
      }
      ++i;
    }
  }
  return out;
}

bool holdsControl(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Past the end this yields 0, which matches none of the ranges below, so a cut-off sequence is
    // not reported.
    const auto next = [&](std::size_t k) {
      return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
    };
    if (c < 0x20 || c == 0x7F || (c == 0xC2 && next(1) >= 0x80 && next(1) < 0xA0) ||
        (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9))) {
      return true;
    }
  }
  return false;
}

}  // namespace tolvane
