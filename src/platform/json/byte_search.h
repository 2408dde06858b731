// Finding the next byte of interest in JSON text, sixteen bytes at a time where the
// processor allows it: the one home of the scanners that the validator, the writers and the
// table's row reader run over whole bodies.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvane::json::bytes {

// A set of bytes that ends a run of content: the control characters, kStops, and (when
// kNonAscii) every byte of 0x80 or above. The scanners below differ only in these
// parameters, so they share this one loop.
template <bool kNonAscii, unsigned char... kStops>
struct StopSet {
  static constexpr bool has(unsigned char c) {
    return c < 0x20 || (kNonAscii && c >= 0x80) || ((c == kStops) || ...);
  }

  // The first byte at or after p (before end) that the set has; end if none.
  static const unsigned char* find(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i hit;
      if constexpr (kNonAscii) {
        // Compared as signed bytes, control characters and non-ASCII bytes (0x80 and up, the
        // negative ones) are exactly those below ' ': one comparison for both.
        hit = _mm_cmplt_epi8(x, _mm_set1_epi8(0x20));
      } else {
        const __m128i controlMax = _mm_set1_epi8(0x1F);
        hit = _mm_cmpeq_epi8(_mm_max_epu8(x, controlMax), controlMax);
      }
      ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(kStops))))), ...);
      const int mask = _mm_movemask_epi8(hit);
      if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
      p += 16;
    }
#endif
    while (p < end && !has(*p)) ++p;
    return p;
  }
};

// Where a run of string content the validator can pass over ends: '"', '\\' or a control
// character.
using StringStops = StopSet<false, '"', '\\'>;
inline const unsigned char* findStringStop(const unsigned char* p, const unsigned char* end) {
  return StringStops::find(p, end);
}

// The bytes the writer does not copy as they stand: '"', '\\', '<', '>', '&', control
// characters, which it escapes, and non-ASCII bytes, whose UTF-8 it checks.
using NotPlain = StopSet<true, '"', '\\', '<', '>', '&'>;
constexpr bool isNotPlain(unsigned char c) {
  return NotPlain::has(c);
}
inline const unsigned char* findNotPlain(const unsigned char* p, const unsigned char* end) {
  return NotPlain::find(p, end);
}

// Just past the object or array whose opening bracket is at p, in validated text: sixteen
// bytes at a time, their quotes, backslashes and brackets taken in order from one mask.
inline const unsigned char* pastContainer(const unsigned char* p, const unsigned char* end) {
  ++p;
  std::size_t depth = 1;
  bool inString = false;
#if defined(__SSE2__)
  // '[' and '{', ']' and '}' differ only in the bit 0x20.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  const __m128i caseBit = _mm_set1_epi8(0x20);
  while (end - p >= 17) {  // a byte to spare for an escape at the last place
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i folded = _mm_or_si128(x, caseBit);
    const auto q = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, quote)));
    const auto b = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, backslash)));
    const auto o = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, open)));
    const auto c = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(folded, close)));
    unsigned hits = q | b | o | c;
    std::size_t advance = 16;
    while (hits != 0) {
      const unsigned i = static_cast<unsigned>(__builtin_ctz(hits));
      const unsigned bit = 1u << i;
      hits &= hits - 1;
      if (inString) {
        if (b & bit) {
          hits &= ~(bit << 1);  // the escaped byte
          if (i == 15) advance = 17;
        } else if (q & bit) {
          inString = false;
        }
      } else if (q & bit) {
        inString = true;
      } else if (o & bit) {
        ++depth;
      } else if ((c & bit) && --depth == 0) {
        return p + i + 1;
      }
    }
    p += advance;
  }
#endif
  for (;; ++p) {  // the end lies ahead
    if (inString) {
      if (*p == '\\') {
        ++p;
      } else if (*p == '"') {
        inString = false;
      }
    } else if (*p == '"') {
      inString = true;
    } else if ((*p | 0x20) == '{') {
      ++depth;
    } else if ((*p | 0x20) == '}' && --depth == 0) {
      return p + 1;
    }
  }
}

}  // namespace tolvane::json::bytes
