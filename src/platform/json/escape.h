// The writer's escaping rules, shared by the value writer and the streaming re-quoting
// (internal to the JSON layer).
#pragma once

#include <cstdint>
#include <string>

#include "platform/json/byte_search.h"
#include "platform/json/utf8.h"

namespace tolvane::json::escape {

// Appends an ASCII byte that bytes::isNotPlain holds, escaped.
inline void appendAscii(unsigned char c, std::string& out) {
  static const char* hex = "0123456789abcdef";
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (c < 0x80 && bytes::isNotPlain(c)) {
    out += "\\u00";
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 0xF]);
    return;
  }
  out.push_back(static_cast<char>(c));
}

// Appends one decoded code point as the writer spells it.
inline void appendCodePoint(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    appendAscii(static_cast<unsigned char>(cp), out);
  } else if (cp == 0x2028) {
    out += "\\u2028";
  } else if (cp == 0x2029) {
    out += "\\u2029";
  } else {
    utf8::append(cp, out);
  }
}

// What an invalid UTF-8 sequence becomes: U+FFFD as its UTF-8 bytes (re-quoting text that
// came as JSON) or as the escape "\ufffd" (writing a string the program holds).
enum class Invalid { kRawReplacement, kEscapedReplacement };

// Appends the character at p, a byte bytes::isNotPlain holds, as the writer spells it: an ASCII
// byte escaped, U+2028 and U+2029 escaped, other valid UTF-8 as it stands, an invalid sequence as
// `invalid` says. Returns the bytes read.
inline std::size_t appendNotPlain(const unsigned char* p, const unsigned char* end, Invalid invalid,
                                  std::string& out) {
  const unsigned char c = *p;
  if (c < 0x80) {
    appendAscii(c, out);
    return 1;
  }
  bool valid = false;
  const std::size_t len = utf8::sequence(p, end, valid);
  if (!valid) {
    out += invalid == Invalid::kRawReplacement ? utf8::kReplacement : "\\ufffd";
  } else if (c == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) {
    out += p[2] == 0xA8 ? "\\u2028" : "\\u2029";
  } else {
    out.append(reinterpret_cast<const char*>(p), len);
  }
  return len;
}

}  // namespace tolvane::json::escape
