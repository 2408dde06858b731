#include "platform/json/scan.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/json/byte_search.h"
#include "platform/json/escape.h"
#include "platform/json/utf8.h"

namespace tolvane::json {
namespace {

// Unsigned bytes matter here: they index a 256-entry table and are compared with 0x80, which a
// signed char would break for non-ASCII text.
const unsigned char* raw(std::string_view t) {
  return reinterpret_cast<const unsigned char*>(t.data());
}

// Expects four hex digits; anything else would be taken for an upper-case letter. For 20AC, v goes
// 0x2, 0x20, 0x20A, 0x20AC.
uint32_t hex4(const unsigned char* p) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k) {
    const unsigned char c = p[k];
    v <<= 4;
    if (c >= '0' && c <= '9') {
      v |= c - '0';
    } else if (c >= 'a' && c <= 'f') {
      v |= c - 'a' + 10;
    } else {
      v |= c - 'A' + 10;
    }
  }
  return v;
}

// Decodes the escape at p (p[0] == '\\'). Returns its length and the code point; a lone
// surrogate reads as U+FFFD.
std::size_t escapeAt(const unsigned char* p, uint32_t& cp) {
  switch (p[1]) {
    case 'b':
      cp = '\b';
      return 2;
    case 'f':
      cp = '\f';
      return 2;
    case 'n':
      cp = '\n';
      return 2;
    case 'r':
      cp = '\r';
      return 2;
    case 't':
      cp = '\t';
      return 2;
    case 'u':
      break;
    default:  // " \ /
      cp = p[1];
      return 2;
  }
  cp = hex4(p + 2);
  if (cp < 0xD800 || cp > 0xDFFF) return 6;
  // Reading p[6] stays inside the text because at least the closing quote follows the escape; p[7]
  // is read only after a backslash, which is never last in validated text.
  if (cp <= 0xDBFF && p[6] == '\\' && p[7] == 'u') {
    const uint32_t low = hex4(p + 8);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      return 12;
    }
  }
  cp = 0xFFFD;
  return 6;
}

// Whether the escape at p is the writer's own spelling of its character: requoting it gives
// back the same bytes. Sets `len` to the escape's length.
bool isOwnEscape(const unsigned char* p, std::size_t& len) {
  uint32_t cp = 0;
  len = escapeAt(p, cp);
  std::string spelled;  // at most six bytes: no allocation
  escape::appendCodePoint(cp, spelled);
  return spelled.size() == len && std::memcmp(spelled.data(), p, len) == 0;
}

}  // namespace

// Bounded by the text size, since the Validator also gets here, through skipSpace, with text not
// yet checked.
std::size_t skipSpaceRun(std::string_view text, std::size_t pos) {
  const unsigned char* t = raw(text);
  const std::size_t n = text.size();
  while (pos < n && (t[pos] == ' ' || t[pos] == '\n' || t[pos] == '\r' || t[pos] == '\t')) ++pos;
  return pos;
}

namespace {

// Just past the closing quote of the string whose content goes on at p, which is not
// inside an escape.
const unsigned char* pastClosingQuote(const unsigned char* p, const unsigned char* end) {
  for (;;) {
    p = bytes::findStringStop(p, end);
    if (*p == '"') return p + 1;
    p += 2;  // an escape; control characters cannot occur in validated text
  }
}

}  // namespace

std::size_t skipString(std::string_view text, std::size_t pos) {
  return skipStringFrom(text, pos + 1);
}

std::size_t skipStringFrom(std::string_view text, std::size_t pos) {
  const unsigned char* t = raw(text);
  return static_cast<std::size_t>(pastClosingQuote(t + pos, t + text.size()) - t);
}

std::size_t skipStringPlain(std::string_view text, std::size_t pos, bool& plain) {
  const unsigned char* t = raw(text);
  const unsigned char* end = t + text.size();
  // The bytes before p are plain, so none of them starts an escape.
  const unsigned char* p = bytes::findNotPlain(t + pos + 1, end);
  plain = *p == '"';
  return static_cast<std::size_t>((plain ? p + 1 : pastClosingQuote(p, end)) - t);
}

std::size_t skipStringKept(std::string_view text, std::size_t pos, bool& kept) {
  const unsigned char* t = raw(text);
  const unsigned char* end = t + text.size();
  const unsigned char* p = t + pos + 1;
  for (;;) {
    p = bytes::findNotPlain(p, end);
    const unsigned char c = *p;
    if (c == '"') {
      kept = true;
      return static_cast<std::size_t>(p + 1 - t);
    }
    if (c == '\\') {
      // The short escapes the writer uses itself, most of those in real text, are kept
      // without decoding them.
      const unsigned char e = p[1];
      if (e == '"' || e == '\\' || e == 'n' || e == 't' || e == 'r' || e == 'b' || e == 'f') {
        p += 2;
        continue;
      }
      std::size_t len = 0;
      if (!isOwnEscape(p, len)) break;  // \/, or a \u escape the writer spells otherwise
      p += len;
      continue;
    }
    if (c < 0x80) break;  // <, > or &
    // Valid UTF-8 stays as it is but for U+2028 and U+2029, which are escaped.
    if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      p += 2;
      continue;
    }
    bool valid = false;
    const std::size_t len = utf8::sequence(p, end, valid);
    if (!valid || (c == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9))) break;
    p += len;
  }
  kept = false;
  return static_cast<std::size_t>(pastClosingQuote(p, end) - t);
}

std::size_t skipNumber(std::string_view text, std::size_t pos, bool& digitsOnly) {
  // One table look-up a byte: 1 for a digit, 2 for the other bytes of a number.
  static constexpr auto kNumberByte = [] {
    std::array<uint8_t, 256> a{};
    for (int c = '0'; c <= '9'; ++c) a[c] = 1;
    for (unsigned char c : std::string_view("+-.eE")) a[c] = 2;
    return a;
  }();
  const unsigned char* t = raw(text);
  const std::size_t n = text.size();
  uint8_t seen = 0;
  for (; pos < n; ++pos) {
    const uint8_t b = kNumberByte[t[pos]];
    if (b == 0) break;
    seen |= b;
  }
  // The classes are OR-ed together: 42 gives 1, -4 gives 3, and an empty run gives 0, which also
  // counts as not digits only.
  digitsOnly = seen == 1;
  return pos;
}

std::size_t skipNumber(std::string_view text, std::size_t pos) {
  bool digitsOnly = false;
  return skipNumber(text, pos, digitsOnly);
}

std::size_t skipValue(std::string_view text, std::size_t pos) {
  const unsigned char* t = raw(text);
  switch (t[pos]) {
    case '"':
      return skipString(text, pos);
    case 't':
    case 'n':
      return pos + 4;
    case 'f':
      return pos + 5;
    case '{':
    case '[':
      return static_cast<std::size_t>(bytes::pastContainer(t + pos, t + text.size()) - t);
    default:
      return skipNumber(text, pos);
  }
}

std::size_t decodeString(std::string_view text, std::size_t pos, std::string& out) {
  const unsigned char* t = raw(text);
  const unsigned char* end = t + text.size();
  std::size_t i = pos + 1;
  for (;;) {
    const std::size_t run = i;
    i = static_cast<std::size_t>(bytes::findNotPlain(t + i, end) - t);
    out.append(text.data() + run, i - run);
    const unsigned char c = t[i];
    if (c == '"') return i + 1;
    if (c == '\\') {
      uint32_t cp = 0;
      i += escapeAt(t + i, cp);
      utf8::append(cp, out);
      continue;
    }
    if (c < 0x80) {  // <, > or &: nothing to decode
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    bool valid = false;
    const std::size_t len = utf8::sequence(t + i, end, valid);
    if (valid) {
      out.append(text.data() + i, len);
    } else {
      out += utf8::kReplacement;
    }
    i += len;
  }
}

std::size_t requoteString(std::string_view text, std::size_t pos, std::string& out) {
  const unsigned char* t = raw(text);
  const unsigned char* end = t + text.size();
  std::size_t i = pos + 1;
  out.push_back('"');
  for (;;) {
    const std::size_t run = i;
    i = static_cast<std::size_t>(bytes::findNotPlain(t + i, end) - t);
    out.append(text.data() + run, i - run);
    const unsigned char c = t[i];
    if (c == '"') {
      out.push_back('"');
      return i + 1;
    }
    if (c == '\\') {
      uint32_t cp = 0;
      i += escapeAt(t + i, cp);
      escape::appendCodePoint(cp, out);
      continue;
    }
    i += escape::appendNotPlain(t + i, end, escape::Invalid::kRawReplacement, out);
  }
}

bool isPlainString(std::string_view text, std::size_t pos, std::size_t end) {
  const unsigned char* t = raw(text);
  return bytes::findNotPlain(t + pos + 1, t + end - 1) == t + end - 1;
}

}  // namespace tolvane::json
