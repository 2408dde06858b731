#include "shell/output/table_row_reader.h"

#include <array>
#include <cstring>

#include "platform/json/scan.h"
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

// The end of the number literal at `pos`: one table look-up a byte.
std::size_t skipNumber(const unsigned char* t, std::size_t pos) {
  static constexpr auto kNumberByte = [] {
    std::array<bool, 256> a{};
    for (int c = '0'; c <= '9'; ++c) a[c] = true;
    for (unsigned char c : std::string_view("+-.eE")) a[c] = true;
    return a;
  }();
  while (kNumberByte[t[pos]]) ++pos;  // a validated number is followed by something else
  return pos;
}

}  // namespace

bool RowReader::standsAt(std::string_view literal, std::size_t pos) const {
  if (literal.size() > body_.size() - pos) return false;
  // Names are short: eight bytes at a time beats a call to memcmp.
  const char* a = body_.data() + pos;
  const char* b = literal.data();
  std::size_t n = literal.size();
  for (; n >= 8; n -= 8, a += 8, b += 8) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) return false;
  }
  for (; n > 0; --n, ++a, ++b) {
    if (*a != *b) return false;
  }
  return true;
}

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
    // The same literal bytes as the previous object's name here: the same name, and its
    // closing quote is where the previous one's was.
    if (likeLast && k < lastNames_.size() && standsAt(lastNames_[k], pos)) {
      m.nameEnd = pos + lastNames_[k].size();
    } else {
      likeLast = false;
      m.nameEnd = json::skipString(body_, pos);
    }
    const std::size_t v = json::skipSpace(body_, json::skipSpace(body_, m.nameEnd) + 1);
    m.start = v;
    m.ownText = false;
    switch (body_[v]) {
      case '"': {
        const unsigned char* stop = findCellStop(t + v + 1, bodyEnd);
        const auto at = static_cast<std::size_t>(stop - t);
        m.ownText = *stop == '"';
        // Otherwise the rest is skipped from the stop on, as if a string opened just before.
        m.end = m.ownText ? at + 1 : json::skipString(body_, at - 1);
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
        m.end = json::skipValue(body_, v);
        break;
      default:
        m.end = skipNumber(t, v);
        m.ownText = isOwnCellNumber(body_.substr(v, m.end - v));
        break;
    }
    pos = json::skipSpace(body_, m.end);
    if (body_[pos] == ',') pos = json::skipSpace(body_, pos + 1);
  }
  end_ = pos + 1;
  same_ = likeLast && members_.size() == lastNames_.size() && !members_.empty();
  if (same_) return;
  lastNames_.clear();
  names_.clear();
  nameEnds_.clear();
  for (const RowValue& m : members_) {
    lastNames_.push_back(body_.substr(m.nameStart, m.nameEnd - m.nameStart));
    json::decodeString(body_, m.nameStart, names_);
    nameEnds_.push_back(names_.size());
  }
}

}  // namespace tolvane::shell
