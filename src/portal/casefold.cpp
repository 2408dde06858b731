/*
 * Folds UTF-8 text for search in one pass: each sequence is decoded to a code point, looked up in
 * a table sorted by `from`, as lower_bound needs, and encoded again.
 */
#include "portal/casefold.h"

#include <algorithm>

#include "platform/json/utf8.h"

namespace tolvane::portal {
namespace {

char32_t folded(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  const CaseFold* end = kCaseFolds + kCaseFoldCount;
  const CaseFold* at = std::lower_bound(kCaseFolds, end, c,
                                        [](const CaseFold& f, char32_t v) { return f.from < v; });
  return at != end && at->from == c ? at->to : c;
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
    bool ok = n > 0 && i + n <= text.size();
    // The lead byte gives its low bits: Ö is C3 96, so c starts as 3 and ends as 3 << 6 | 0x16 =
    // 0xD6.
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + k]);
      ok = (cont & 0xC0) == 0x80;
      c = (c << 6) | (cont & 0x3F);
    }
    if (!ok) {
      // Gives up one byte only, so a valid sequence right after a broken one is still folded.
      out += text[i++];
      continue;
    }
    json::utf8::append(folded(c), out);
    i += n;
  }
  return out;
}

}  // namespace tolvane::portal
