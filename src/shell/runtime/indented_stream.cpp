#include "shell/runtime/indented_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform/json/scan.h"
#include "shell/output/object_members.h"

namespace tolvane::shell {
namespace {

// Where a member's text lies in the output buffer.
struct Span {
  std::size_t start;
  std::size_t end;
};

// The output bytes, grown ahead of need so that the many small pieces of an answer (names,
// short values, indentation) are copied inline instead of by a call each, as appending to
// a string does.
class Out {
 public:
  // Bytes past the end that a piece may overwrite, and that the next piece then covers.
  static constexpr std::size_t kSlack = 16;

  std::size_t size() const { return static_cast<std::size_t>(p_ - data_.get()); }
  std::string_view view() const { return {data_.get(), size()}; }
  char* at(std::size_t offset) { return data_.get() + offset; }
  void clear() { p_ = data_.get(); }
  void truncate(std::size_t size) { p_ = data_.get() + size; }

  void put(char c) {
    reserve(1);
    *p_++ = c;
  }
  // `limit` ends the memory `s` lies in: sixteen bytes are copied whenever that many can be
  // read, covering most pieces in one fixed-size copy.
  void put(const char* s, std::size_t n, const char* limit) {
    reserve(n);
    if (n <= kSlack && limit - s >= static_cast<std::ptrdiff_t>(kSlack)) {
      std::memcpy(p_, s, kSlack);
    } else {
      std::memcpy(p_, s, n);
    }
    p_ += n;
  }
  void put(std::string_view s) { put(s.data(), s.size(), s.data() + s.size()); }

 private:
  void reserve(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n + kSlack) grow(n + kSlack);
  }
  void grow(std::size_t n) {
    const std::size_t used = size();
    const std::size_t capacity = std::max<std::size_t>({used + n, 2 * capacity_, 1 << 16});
    std::unique_ptr<char[]> bigger(new char[capacity]);
    if (used > 0) std::memcpy(bigger.get(), data_.get(), used);
    data_ = std::move(bigger);
    capacity_ = capacity;
    p_ = data_.get() + used;
    end_ = data_.get() + capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  char* p_ = nullptr;
  char* end_ = nullptr;
};

// Objects are written in the body's member order and then, when the names are not
// already ascending and unique, their members' texts are reordered in the buffer. The
// buffer cannot be flushed while such an object is open, so the top-level object, which
// may be the whole answer, is instead written by listing its members first and writing
// them in order, which lets the output stream out.
class Emitter {
 public:
  Emitter(std::string_view body, OutputWriter& out)
      : t_(body), end_(body.data() + body.size()), w_(out) {}

  void value(std::size_t& pos, int depth) {
    switch (t_[pos]) {
      case '{':
        if (depth == 0) {
          topObject(pos);
        } else {
          object(pos, depth);
        }
        return;
      case '[':
        array(pos, depth);
        return;
      case '"':
        string(pos);
        return;
      case 't':
        putLiteral("true");
        pos += 4;
        return;
      case 'f':
        putLiteral("false");
        pos += 5;
        return;
      case 'n':
        putLiteral("null");
        pos += 4;
        return;
      default: {
        const std::size_t end = json::skipNumber(t_, pos);
        const std::string_view literal = t_.substr(pos, end - pos);
        if (json::numberKeepsItsText(literal)) {
          out_.put(literal.data(), literal.size(), end_);
        } else {
          scratch_.clear();
          json::requoteNumber(literal, scratch_);
          out_.put(scratch_);
        }
        pos = end;
        return;
      }
    }
  }

  // Hands everything written to the writer.
  void finish() {
    out_.put('\n');
    w_.writeChunk(out_.view());
    out_.clear();
  }

 private:
  struct Level {
    explicit Level(std::string_view body) : members(body) {}
    ObjectMembers members;
    std::vector<Span> spans;  // of nested objects' members, by member
    std::vector<uint32_t> order;
    // The sorting of the previous object at this depth, reused when it has the same names:
    // a listing's records usually share their names and order.
    std::vector<uint32_t> lastOrder;
    bool lastSorted = false;
  };

  template <std::size_t N>
  void putLiteral(const char (&text)[N]) {
    out_.put(text, N - 1, text + N);
  }

  Level& level(int depth) {
    while (levels_.size() <= static_cast<std::size_t>(depth)) levels_.emplace_back(t_);
    Level& l = levels_[static_cast<std::size_t>(depth)];
    l.members.clear();
    l.spans.clear();
    return l;
  }

  std::string_view name(const Level& l, uint32_t i) const {
    return l.members.name(l.members.members()[i]);
  }

  // A line break and the indentation, as one copy for the usual shallow depths.
  void indent(int depth) {
    static constexpr char kLine[] =
        "\n                                                                ";
    const std::size_t n = 1 + static_cast<std::size_t>(depth) * 2;
    if (n < sizeof kLine) {
      out_.put(kLine, n, kLine + sizeof kLine);
      return;
    }
    out_.put('\n');
    for (std::size_t left = n - 1; left > 0;) {
      const std::size_t k = std::min(left, sizeof kLine - 2);
      out_.put(kLine + 1, k, kLine + sizeof kLine);
      left -= k;
    }
  }

  void flushIfAllowed() {
    if (openObjects_ == 0 && out_.size() >= OutputWriter::kChunk) {
      w_.writeChunk(out_.view());
      out_.clear();
    }
  }

  // A string that the writer copies as it stands goes straight through; any other is
  // re-quoted aside first.
  void string(std::size_t& pos) {
    bool plain = false;
    const std::size_t end = json::skipStringPlain(t_, pos, plain);
    if (plain) {
      out_.put(t_.data() + pos, end - pos, end_);
      pos = end;
      return;
    }
    scratch_.clear();
    pos = json::requoteString(t_, pos, scratch_);
    out_.put(scratch_);
  }

  // A plain name is written as it stands in the body, quotes around it.
  void writeName(const Level& l, const ObjectMember& m) {
    if (m.plain) {
      out_.put(t_.data() + m.nameStart - 1, m.nameLength + 1, end_);
      putLiteral("\": ");
    } else {
      scratch_.clear();
      json::appendQuoted(l.members.name(m), scratch_);
      scratch_ += ": ";
      out_.put(scratch_);
    }
  }

  void array(std::size_t& pos, int depth) {
    pos = json::skipSpace(t_, pos + 1);
    if (t_[pos] == ']') {
      putLiteral("[]");
      ++pos;
      return;
    }
    out_.put('[');
    for (;;) {
      indent(depth + 1);
      value(pos, depth + 1);
      flushIfAllowed();
      pos = json::skipSpace(t_, pos);
      if (t_[pos++] == ']') break;
      out_.put(',');
      pos = json::skipSpace(t_, pos);
    }
    indent(depth);
    out_.put(']');
  }

  void object(std::size_t& pos, int depth) {
    pos = json::skipSpace(t_, pos + 1);
    if (t_[pos] == '}') {
      putLiteral("{}");
      ++pos;
      return;
    }
    Level& l = level(depth);
    ++openObjects_;
    const std::size_t open = out_.size();
    out_.put('{');
    for (uint32_t i = 0;; ++i) {
      if (i > 0) out_.put(',');
      indent(depth + 1);
      pos = l.members.read(pos);
      const std::size_t start = out_.size();
      writeName(l, l.members.members().back());
      value(pos, depth + 1);
      l.spans.push_back({start, out_.size()});
      pos = json::skipSpace(t_, pos);
      if (t_[pos++] == '}') break;
      pos = json::skipSpace(t_, pos);
    }
    indent(depth);
    out_.put('}');
    --openObjects_;
    if (sortMembers(l)) return;
    // Rewrite the object's text with the members in order.
    reorder_.assign(out_.at(open), out_.size() - open);
    out_.truncate(open + 1);
    const char* const copy = reorder_.data();
    const char* const copyEnd = copy + reorder_.size();
    bool first = true;
    for (uint32_t i : l.order) {
      const Span& m = l.spans[i];
      if (!first) out_.put(',');
      first = false;
      indent(depth + 1);
      out_.put(copy + (m.start - open), m.end - m.start, copyEnd);
    }
    indent(depth);
    out_.put('}');
  }

  void topObject(std::size_t& pos) {
    pos = json::skipSpace(t_, pos + 1);
    if (t_[pos] == '}') {
      putLiteral("{}");
      ++pos;
      return;
    }
    Level& l = level(0);
    for (;;) {
      pos = json::skipSpace(t_, json::skipValue(t_, l.members.read(pos)));
      if (t_[pos++] == '}') break;
      pos = json::skipSpace(t_, pos);
    }
    sortMembers(l);
    out_.put('{');
    bool first = true;
    for (uint32_t i : l.order) {
      if (!first) out_.put(',');
      first = false;
      indent(1);
      const ObjectMember& m = l.members.members()[i];
      writeName(l, m);
      std::size_t at = m.value;
      value(at, 1);
      flushIfAllowed();
    }
    indent(0);
    out_.put('}');
  }

  // Fills l.order with the members to write: ascending names, and of a repeated name
  // only its last occurrence. Returns true, leaving l.order as the identity, when the
  // members already stand so.
  bool sortMembers(Level& l) {
    if (l.members.sameNamesAsLast()) {
      l.order = l.lastOrder;
      return l.lastSorted;
    }
    l.lastSorted = sortMembersAfresh(l);
    l.lastOrder = l.order;
    return l.lastSorted;
  }

  bool sortMembersAfresh(Level& l) {
    const std::size_t n = l.members.members().size();
    l.order.resize(n);
    for (uint32_t i = 0; i < n; ++i) l.order[i] = i;
    bool ascending = true;
    for (std::size_t i = 1; i < n && ascending; ++i) {
      ascending = name(l, static_cast<uint32_t>(i - 1)) < name(l, static_cast<uint32_t>(i));
    }
    if (ascending) return true;
    const auto less = [&](uint32_t a, uint32_t b) { return name(l, a) < name(l, b); };
    if (l.order.size() <= 32) {
      // Insertion sort: stable, and no allocation for the usual handful of members.
      for (std::size_t i = 1; i < l.order.size(); ++i) {
        const uint32_t v = l.order[i];
        std::size_t j = i;
        for (; j > 0 && less(v, l.order[j - 1]); --j) l.order[j] = l.order[j - 1];
        l.order[j] = v;
      }
    } else {
      std::stable_sort(l.order.begin(), l.order.end(), less);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < l.order.size(); ++i) {
      if (i + 1 < l.order.size() && name(l, l.order[i]) == name(l, l.order[i + 1])) {
        continue;
      }
      l.order[kept++] = l.order[i];
    }
    l.order.resize(kept);
    return false;
  }

  std::string_view t_;
  const char* end_;  // of the body
  OutputWriter& w_;
  Out out_;
  // Per nesting depth, so that a member list survives the writing of nested values.
  std::deque<Level> levels_;
  int openObjects_ = 0;
  std::string reorder_;
  std::string scratch_;  // a value or name that is re-quoted before it is written
};

}  // namespace

void writeIndentedStream(std::string_view body, OutputWriter& out) {
  std::size_t pos = json::skipSpace(body, 0);
  Emitter emitter(body, out);
  emitter.value(pos, 0);
  emitter.finish();
}

}  // namespace tolvane::shell
