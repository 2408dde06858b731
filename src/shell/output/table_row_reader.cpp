#include "shell/output/table_row_reader.h"

#include "platform/base/text.h"
#include "platform/json/scan.h"
#include "platform/json/utf8.h"
#include "shell/output/cell_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvane::shell {
namespace {

// The first byte at or after p that a cell does not show as it stands: '"', '\\', DEL or
// anything outside printable ASCII. A validated string always has its closing quote
// before `end`.
const unsigned char* findCellStop(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // As signed bytes, control characters and non-ASCII bytes are exactly those below ' '.
    __m128i hit = _mm_or_si128(_mm_cmplt_epi8(x, space), _mm_cmpeq_epi8(x, quote));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(x, backslash), _mm_cmpeq_epi8(x, del)));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && *p >= 0x20 && *p < 0x7F && *p != '"' && *p != '\\') ++p;
  return p;
}

// Just past the object or array whose opening bracket is at `pos`: sixteen bytes at a time,
// their quotes, backslashes and brackets taken in order from one mask.
std::size_t skipContainer(const unsigned char* t, std::size_t pos, const unsigned char* end) {
  const unsigned char* p = t + pos + 1;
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
        return static_cast<std::size_t>(p - t) + i + 1;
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
      return static_cast<std::size_t>(p - t) + 1;
    }
  }
}

}  // namespace

void RowReader::read(std::size_t pos) {
  const auto* t = reinterpret_cast<const unsigned char*>(body_.data());
  const auto* bodyEnd = t + body_.size();
  members_.clear();
  bool likeLast = true;
  pos = json::skipSpace(body_, pos + 1);
  while (body_[pos] != '}') {
    RowValue& m = members_.emplace_back();
    const std::size_t k = members_.size() - 1;
    m.nameStart = pos;
    // The same bytes as the previous object's member head here (name, colon and any white
    // space): the same name, and the value starts as far on, or past white space the
    // previous head did not have.
    std::size_t v = 0;
    if (likeLast && k < lastHeads_.size() && lastHeads_[k].size() <= body_.size() - pos &&
        sameBytes(body_.data() + pos, lastHeads_[k].data(), lastHeads_[k].size())) {
      v = json::skipSpace(body_, pos + lastHeads_[k].size());  // white space it lacked
    } else {
      likeLast = false;
      v = json::skipSpace(body_, json::skipSpace(body_, json::skipString(body_, pos)) + 1);
    }
    m.start = v;
    m.ownText = false;
    m.wide = 0;
    switch (body_[v]) {
      case '"': {
        // Valid UTF-8 is shown as it stands, a character a column, but for the C1 controls
        // (U+0080 to U+009F), which a cell escapes.
        const unsigned char* stop = t + v + 1;
        for (;;) {
          stop = findCellStop(stop, bodyEnd);
          const unsigned char c = *stop;
          if (c < 0xC2) break;  // '"', '\\', DEL, a control or a stray continuation byte
          if (c <= 0xDF) {
            if (c == 0xC2 && stop[1] < 0xA0) break;
            if ((stop[1] & 0xC0) != 0x80) break;
            stop += 2;
            m.wide += 1;
            continue;
          }
          bool valid = false;
          const std::size_t len = json::utf8::sequence(stop, bodyEnd, valid);
          if (!valid) break;
          stop += len;
          m.wide += static_cast<uint32_t>(len - 1);
        }
        const auto at = static_cast<std::size_t>(stop - t);
        m.ownText = *stop == '"';
        m.end = m.ownText ? at + 1 : json::skipStringFrom(body_, at);
        break;
      }
      case 't':
        m.end = v + 4;
        m.ownText = true;
        break;
      case 'f':
        m.end = v + 5;
        m.ownText = true;
        break;
      case 'n':
        m.end = v + 4;
        break;
      case '{':
      case '[':
        m.end = skipContainer(t, v, bodyEnd);
        break;
      default: {
        bool digitsOnly = false;
        m.end = json::skipNumber(body_, v, digitsOnly);
        m.ownText = (digitsOnly && m.end - v <= 15) || isOwnCellNumber(body_.substr(v, m.end - v));
        break;
      }
    }
    pos = json::skipSpace(body_, m.end);
    if (body_[pos] == ',') pos = json::skipSpace(body_, pos + 1);
  }
  end_ = pos + 1;
  same_ = likeLast && members_.size() == lastHeads_.size() && !members_.empty();
  if (same_) return;
  lastHeads_.clear();
  names_.clear();
  nameEnds_.clear();
  for (const RowValue& m : members_) {
    lastHeads_.push_back(body_.substr(m.nameStart, m.start - m.nameStart));
    json::decodeString(body_, m.nameStart, names_);
    nameEnds_.push_back(names_.size());
  }
}

}  // namespace tolvane::shell
