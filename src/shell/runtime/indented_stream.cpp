#include "shell/runtime/indented_stream.h"

#include <algorithm>
#include <cstdint>
#include <deque>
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

// Objects are written in the body's member order and then, when the names are not
// already ascending and unique, their members' texts are reordered in the buffer. The
// buffer cannot be flushed while such an object is open, so the top-level object, which
// may be the whole answer, is instead written by listing its members first and writing
// them in order, which lets the output stream out.
class Emitter {
 public:
  Emitter(std::string_view body, OutputWriter& out) : t_(body), w_(out), buf_(out.buffer()) {}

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
        pos = json::requoteString(t_, pos, buf_);
        return;
      case 't':
        buf_ += "true";
        pos += 4;
        return;
      case 'f':
        buf_ += "false";
        pos += 5;
        return;
      case 'n':
        buf_ += "null";
        pos += 4;
        return;
      default: {
        const std::size_t end = json::skipNumber(t_, pos);
        json::requoteNumber(t_.substr(pos, end - pos), buf_);
        pos = end;
        return;
      }
    }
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

  // A line break and the indentation as one copy for the usual shallow depths.
  void indent(int depth) {
    static constexpr char kLine[] =
        "\n                                                                ";
    const std::size_t n = 1 + static_cast<std::size_t>(depth) * 2;
    if (n < sizeof kLine) {
      buf_.append(kLine, n);
      return;
    }
    buf_.push_back('\n');
    buf_.append(n - 1, ' ');
  }

  void flushIfAllowed() {
    if (openObjects_ == 0) w_.flushIfFull();
  }

  // A plain name is written as it stands in the body, quotes around it.
  void writeName(const Level& l, const ObjectMember& m) {
    if (m.plain) {
      buf_.push_back('"');
      buf_.append(t_.data() + m.nameStart, m.nameLength);
      buf_ += "\": ";
    } else {
      json::appendQuoted(l.members.name(m), buf_);
      buf_ += ": ";
    }
  }

  void array(std::size_t& pos, int depth) {
    pos = json::skipSpace(t_, pos + 1);
    if (t_[pos] == ']') {
      buf_ += "[]";
      ++pos;
      return;
    }
    buf_.push_back('[');
    for (;;) {
      indent(depth + 1);
      value(pos, depth + 1);
      flushIfAllowed();
      pos = json::skipSpace(t_, pos);
      if (t_[pos++] == ']') break;
      buf_.push_back(',');
      pos = json::skipSpace(t_, pos);
    }
    indent(depth);
    buf_.push_back(']');
  }

  void object(std::size_t& pos, int depth) {
    pos = json::skipSpace(t_, pos + 1);
    if (t_[pos] == '}') {
      buf_ += "{}";
      ++pos;
      return;
    }
    Level& l = level(depth);
    ++openObjects_;
    const std::size_t open = buf_.size();
    buf_.push_back('{');
    for (uint32_t i = 0;; ++i) {
      if (i > 0) buf_.push_back(',');
      indent(depth + 1);
      pos = l.members.read(pos);
      const std::size_t start = buf_.size();
      writeName(l, l.members.members().back());
      value(pos, depth + 1);
      l.spans.push_back({start, buf_.size()});
      pos = json::skipSpace(t_, pos);
      if (t_[pos++] == '}') break;
      pos = json::skipSpace(t_, pos);
    }
    indent(depth);
    buf_.push_back('}');
    --openObjects_;
    if (sortMembers(l)) return;
    // Rewrite the object's text with the members in order.
    reorder_.assign(buf_, open, std::string::npos);
    buf_.resize(open + 1);
    bool first = true;
    for (uint32_t i : l.order) {
      const Span& m = l.spans[i];
      if (!first) buf_.push_back(',');
      first = false;
      indent(depth + 1);
      buf_.append(reorder_, m.start - open, m.end - m.start);
    }
    indent(depth);
    buf_.push_back('}');
  }

  void topObject(std::size_t& pos) {
    pos = json::skipSpace(t_, pos + 1);
    if (t_[pos] == '}') {
      buf_ += "{}";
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
    buf_.push_back('{');
    bool first = true;
    for (uint32_t i : l.order) {
      if (!first) buf_.push_back(',');
      first = false;
      indent(1);
      const ObjectMember& m = l.members.members()[i];
      writeName(l, m);
      std::size_t at = m.value;
      value(at, 1);
      flushIfAllowed();
    }
    indent(0);
    buf_.push_back('}');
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
  OutputWriter& w_;
  std::string& buf_;
  // Per nesting depth, so that a member list survives the writing of nested values.
  std::deque<Level> levels_;
  int openObjects_ = 0;
  std::string reorder_;
};

}  // namespace

void writeIndentedStream(std::string_view body, OutputWriter& out) {
  std::size_t pos = json::skipSpace(body, 0);
  Emitter(body, out).value(pos, 0);
  out.buffer().push_back('\n');
}

}  // namespace tolvane::shell
