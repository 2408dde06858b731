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
#include "shell/runtime/object_members.h"

namespace tolvane::shell {
namespace {

// The output bytes, grown ahead of need so that the many small pieces of an answer (names,
// short values, indentation) are copied inline instead of by a call each, as appending to
// a string does.
class Out {
 public:
  // Bytes past the end that a piece may overwrite, and that the next piece then covers.
  static constexpr std::size_t kSlack = 32;

  std::size_t size() const { return static_cast<std::size_t>(p_ - data_.get()); }
  std::string_view view() const { return {data_.get(), size()}; }
  void clear() { p_ = data_.get(); }

  void put(char c) {
    reserve(1);
    *p_++ = c;
  }
  // `limit` ends the memory `s` lies in: a fixed-size copy of 16 or 32 bytes covers most
  // pieces whenever that many can be read.
  void put(const char* s, std::size_t n, const char* limit) {
    reserve(n);
    const std::ptrdiff_t readable = limit - s;
    if (n <= 16 && readable >= 16) {
      std::memcpy(p_, s, 16);
    } else if (n <= kSlack && readable >= static_cast<std::ptrdiff_t>(kSlack)) {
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

// Where a member's value ends in the body, and whether its text there is already its
// output (a plain string, a literal, a number in shortest form), so that it is copied
// without a second look.
struct ValueExtent {
  std::size_t end;
  bool copy;
};

// An object is written in two steps: its members are read (names, and where each value
// lies), then written in ascending name order, each as a fixed piece (separator, line
// break, indentation, quoted name, ": ") followed by its value. The pieces depend only on
// the names, so the records of a listing, which usually share them, reuse one set.
class Emitter {
 public:
  Emitter(std::string_view body, OutputWriter& out)
      : t_(body), end_(body.data() + body.size()), w_(out) {
    open_.reserve(kUsualDepth);
  }

  // Writes the value at `pos`. Containers are entered and left with a stack of their own
  // rather than by recursion: the nesting the validator lets through is deeper than a
  // small thread stack allows.
  void run(std::size_t pos) {
    for (;;) {
      // A value starts at pos, inside the open containers.
      const int depth = static_cast<int>(open_.size());
      switch (t_[pos]) {
        case '[':
          pos = json::skipSpace(t_, pos + 1);
          if (t_[pos] == ']') {
            putLiteral("[]");
            ++pos;
            break;
          }
          out_.put('[');
          open_.push_back({0, false});
          indent(depth + 1);
          flushIfFull();  // deep nesting writes much before any element ends
          continue;
        case '{': {
          const std::size_t open = pos;
          pos = json::skipSpace(t_, pos + 1);
          if (t_[pos] == '}') {
            putLiteral("{}");
            ++pos;
            break;
          }
          const auto d = static_cast<std::size_t>(depth);
          if (d >= levels_.size() || levels_[d].readFor != open) readObject(open, depth);
          open_.push_back({0, true});
          break;
        }
        default:
          scalar(pos);
          break;
      }
      if (!next(pos)) return;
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
    std::vector<ValueExtent> values;  // by member
    std::vector<uint32_t> order;      // the members to write, in writing order
    // The pieces before each member in writing order, then the closing piece, one after
    // the other in `pieces` (which ends in spare bytes for fixed-size copies); they and
    // `order` hold while the objects at this depth have the same names.
    std::string pieces;
    std::vector<std::size_t> pieceEnds;
    // The object whose members these are (its '{'), and where it ends once read.
    std::size_t readFor = kNone;
    std::size_t end = 0;
  };
  // A container being written: whether it is an object, and which of its members (in
  // writing order) comes next.
  struct Open {
    uint32_t next;
    bool object;
  };
  static constexpr std::size_t kNone = std::string_view::npos;

  template <std::size_t N>
  void putLiteral(const char (&text)[N]) {
    out_.put(text, N - 1, text + N);
  }

  Level& level(int depth) {
    while (levels_.size() <= static_cast<std::size_t>(depth)) levels_.emplace_back(t_);
    Level& l = levels_[static_cast<std::size_t>(depth)];
    l.members.clear();
    l.values.clear();
    l.readFor = kNone;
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

  void flushIfFull() {
    if (out_.size() >= OutputWriter::kChunk) {
      w_.writeChunk(out_.view());
      out_.clear();
    }
  }

  // A string, number or literal: copied when its text is its output, else re-quoted aside
  // first.
  void scalar(std::size_t& pos) {
    const ValueExtent v = scalarExtent(pos);
    if (v.copy) {
      out_.put(t_.data() + pos, v.end - pos, end_);
    } else {
      scratch_.clear();
      if (t_[pos] == '"') {
        json::requoteString(t_, pos, scratch_);
      } else {
        json::requoteNumber(t_.substr(pos, v.end - pos), scratch_);
      }
      out_.put(scratch_);
    }
    pos = v.end;
  }

  // Where the value at `pos` ends, and whether its text is its output.
  ValueExtent extent(std::size_t pos) const {
    if (t_[pos] == '{' || t_[pos] == '[') return {json::skipValue(t_, pos), false};
    return scalarExtent(pos);
  }

  ValueExtent scalarExtent(std::size_t pos) const {
    switch (t_[pos]) {
      case '"': {
        bool kept = false;
        const std::size_t end = json::skipStringKept(t_, pos, kept);
        return {end, kept};
      }
      case 't':
      case 'n':
        return {pos + 4, true};
      case 'f':
        return {pos + 5, true};
      default: {
        bool keeps = false;
        const std::size_t end = json::skipNumberKeeping(t_, pos, keeps);
        return {end, keeps};
      }
    }
  }

  // After a value that ended at `pos` (or an object just opened): writes on up to the
  // next value to write, which is then at `pos`, closing the containers that end on the
  // way; false when the outermost one closed.
  bool next(std::size_t& pos) {
    while (!open_.empty()) {
      Open& o = open_.back();
      const int depth = static_cast<int>(open_.size()) - 1;
      if (!o.object) {
        flushIfFull();
        pos = json::skipSpace(t_, pos);
        if (t_[pos++] == ']') {
          indent(depth);
          out_.put(']');
          open_.pop_back();
          continue;
        }
        out_.put(',');
        pos = json::skipSpace(t_, pos);
        indent(depth + 1);
        return true;
      }
      // A value nested in a member may have been long: a chain of objects has no array
      // to flush with.
      flushIfFull();
      // The level's parts in locals: the output's byte stores could alias them otherwise.
      const Level& l = levels_[static_cast<std::size_t>(depth)];
      const char* const pieces = l.pieces.data();
      const char* const piecesEnd = pieces + l.pieces.size();
      const std::size_t* const ends = l.pieceEnds.data();
      const uint32_t* const order = l.order.data();
      const std::size_t count = l.order.size();
      const bool bare = depth >= kIndentedPieces;
      for (std::size_t k = o.next;; ++k) {
        // The top-level object may be the whole answer; nested ones flush with their array.
        if (k > 0 && depth == 0) flushIfFull();
        const std::size_t from = k == 0 ? 0 : ends[k - 1];
        if (bare) {
          if (k < count) out_.put(k == 0 ? '{' : ',');
          indent(k < count ? depth + 1 : depth);
        }
        out_.put(pieces + from, ends[k] - from, piecesEnd);
        if (k == count) break;
        const uint32_t i = order[k];
        const std::size_t at = l.members.members()[i].value;
        const ValueExtent v = l.values[i];
        if (!v.copy) {
          o.next = static_cast<uint32_t>(k + 1);
          pos = at;
          return true;
        }
        out_.put(t_.data() + at, v.end - at, end_);
      }
      pos = l.end;
      open_.pop_back();
    }
    return false;
  }

  // Reads the members of the object at `open` (a '{' that does not open an empty object)
  // into the level of `depth`, noting there where it ends. An object nested in it is read
  // on the way into the next level, where writing it finds it still read unless another
  // object at that depth came between: each is then scanned once.
  void readObject(std::size_t open, int depth) {
    const int outer = depth;
    Level* l = &level(depth);
    l->readFor = open;
    std::size_t pos = json::skipSpace(t_, open + 1);
    for (;;) {
      // The body is read once more, from memory: ask for the bytes well ahead.
      __builtin_prefetch(t_.data() + pos + json::kPrefetchAhead);
      const std::size_t at = l->members.read(pos);
      if (t_[at] == '{' && t_[json::skipSpace(t_, at + 1)] != '}') {
        l = &level(++depth);
        l->readFor = at;
        pos = json::skipSpace(t_, at + 1);
        continue;
      }
      ValueExtent v = extent(at);
      for (;;) {
        l->values.push_back(v);
        pos = json::skipSpace(t_, v.end);
        if (t_[pos++] != '}') {
          pos = json::skipSpace(t_, pos);
          break;
        }
        if (!l->members.sameNamesAsLast()) {
          sortMembers(*l);
          makePieces(*l, depth);
        }
        l->end = pos;
        if (depth == outer) return;
        l = &levels_[static_cast<std::size_t>(--depth)];
        v = {pos, false};
      }
    }
  }

  // The pieces written before each member of l.order and after the last one. Below
  // kIndentedPieces they hold the line breaks and indentation too; deeper, where each
  // level's indentation would cost memory as its depth, only the names and the closing
  // brace, the rest written as they are used.
  void makePieces(Level& l, int depth) {
    const bool indented = depth < kIndentedPieces;
    const std::string lineStart =
        indented ? "\n" + std::string(static_cast<std::size_t>(depth) * 2, ' ') : "";
    l.pieces = indented ? "{" : "";
    l.pieceEnds.clear();
    for (std::size_t k = 0; k < l.order.size(); ++k) {
      if (indented) {
        if (k > 0) l.pieces += ',';
        l.pieces += lineStart;
        l.pieces += "  ";
      }
      json::appendQuoted(name(l, l.order[k]), l.pieces);
      l.pieces += ": ";
      l.pieceEnds.push_back(l.pieces.size());
    }
    l.pieces += lineStart;
    l.pieces += '}';
    l.pieceEnds.push_back(l.pieces.size());
    l.pieces.append(Out::kSlack, '\0');
  }

  // Fills l.order with the members to write: ascending names, and of a repeated name
  // only its last occurrence.
  void sortMembers(Level& l) {
    const std::size_t n = l.members.members().size();
    l.order.resize(n);
    for (uint32_t i = 0; i < n; ++i) l.order[i] = i;
    bool ascending = true;
    for (std::size_t i = 1; i < n && ascending; ++i) {
      ascending = name(l, static_cast<uint32_t>(i - 1)) < name(l, static_cast<uint32_t>(i));
    }
    if (ascending) return;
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
  }

  static constexpr std::size_t kUsualDepth = 64;  // open containers held without growing
  static constexpr int kIndentedPieces = 32;
  std::string_view t_;
  const char* end_;  // of the body
  OutputWriter& w_;
  Out out_;
  // Per nesting depth, so that a member list survives the writing of nested values.
  std::deque<Level> levels_;
  std::vector<Open> open_;
  std::string scratch_;  // a value that is re-quoted before it is written
};

}  // namespace

void writeIndentedStream(std::string_view body, OutputWriter& out) {
  std::size_t pos = json::skipSpace(body, 0);
  Emitter emitter(body, out);
  emitter.run(pos);
  emitter.finish();
}

}  // namespace tolvane::shell
