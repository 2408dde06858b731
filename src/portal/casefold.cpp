/*
 * Folds UTF-8 text one code point at a time: caseFolded decodes a sequence, folded looks it up and
 * append encodes the result. Bytes that do not form a sequence are copied as they are, so the
 * function has no failure to report.
 */
#include "portal/casefold.h"

#include <algorithm>

namespace tolvane::portal {
namespace {

char32_t folded(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  const CaseFold* end = kCaseFolds + kCaseFoldCount;
  // The binary search needs kCaseFolds sorted by `from`. It finds the first entry not below `c`,
  // which may belong to a later code point, hence the comparison before `to` is used.
  const CaseFold* at = std::lower_bound(kCaseFolds, end, c,
                                        [](const CaseFold& f, char32_t v) { return f.from < v; });
  return at != end && at->from == c ? at->to : c;
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string caseFolded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t n = b < 0x80         ? 1
                          : (b >> 5) == 6  ? 2
                          : (b >> 4) == 14 ? 3
                          : (b >> 3) == 30 ? 4
                                           : 0;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    bool ok = n > 0 && i + n <= text.size();
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + k]);
      ok = (cont & 0xC0) == 0x80;
      c = (c << 6) | (cont & 0x3F);
    }
    // Copies just one byte and tries again at the next, so a stray 0xC3 before "A" stays while the
    // "A" still becomes "a".
    if (!ok) {
      out += text[i++];
      continue;
    }
    append(out, folded(c));
    i += n;
  }
  return out;
}

}  // namespace tolvane::portal
