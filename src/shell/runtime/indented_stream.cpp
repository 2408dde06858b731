#include "shell/runtime/indented_stream.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform/json/scan.h"

namespace tolvane::shell {
namespace {

// An object member as found in the body: its decoded name (in the body when the name is
// written as it stands, else in the level's scratch text) and where its value starts.
struct MemberRef {
  std::size_t nameStart;
  uint32_t nameLength;
  bool plain;
  std::size_t value;
};

class Emitter {
 public:
  Emitter(std::string_view body, OutputWriter& out) : t_(body), w_(out), buf_(out.buffer()) {}

  void value(std::size_t& pos, int depth) {
    switch (t_[pos]) {
      case '{':
        object(pos, depth);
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
    std::vector<MemberRef> members;
    std::vector<uint32_t> order;
    std::string scratch;
  };

  std::string_view name(const Level& level, const MemberRef& m) const {
    return (m.plain ? t_ : std::string_view(level.scratch)).substr(m.nameStart, m.nameLength);
  }

  void indent(int depth) {
    buf_.push_back('\n');
    buf_.append(static_cast<std::size_t>(depth) * 2, ' ');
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
      w_.flushIfFull();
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
    while (levels_.size() <= static_cast<std::size_t>(depth)) levels_.emplace_back();
    Level& level = levels_[static_cast<std::size_t>(depth)];
    level.members.clear();
    level.scratch.clear();
    for (;;) {
      const std::size_t nameEnd = json::skipString(t_, pos);
      MemberRef m{pos + 1, static_cast<uint32_t>(nameEnd - pos - 2), true, 0};
      if (!json::isPlainString(t_, pos, nameEnd)) {
        m.plain = false;
        m.nameStart = level.scratch.size();
        json::decodeString(t_, pos, level.scratch);
        m.nameLength = static_cast<uint32_t>(level.scratch.size() - m.nameStart);
      }
      pos = json::skipSpace(t_, json::skipSpace(t_, nameEnd) + 1);
      m.value = pos;
      level.members.push_back(m);
      pos = json::skipSpace(t_, json::skipValue(t_, pos));
      if (t_[pos++] == '}') break;
      pos = json::skipSpace(t_, pos);
    }
    sortMembers(level);
    buf_.push_back('{');
    bool first = true;
    for (uint32_t i : level.order) {
      const MemberRef& m = level.members[i];
      if (!first) buf_.push_back(',');
      first = false;
      indent(depth + 1);
      if (m.plain) {
        buf_.push_back('"');
        buf_.append(t_.data() + m.nameStart, m.nameLength);
        buf_.push_back('"');
      } else {
        json::appendQuoted(name(level, m), buf_);
      }
      buf_ += ": ";
      std::size_t at = m.value;
      value(at, depth + 1);
      w_.flushIfFull();
    }
    indent(depth);
    buf_.push_back('}');
  }

  // Fills level.order with the members to write: ascending names, and of a repeated name
  // only its last occurrence.
  void sortMembers(Level& level) {
    const auto& ms = level.members;
    level.order.resize(ms.size());
    for (uint32_t i = 0; i < ms.size(); ++i) level.order[i] = i;
    bool ascending = true;
    for (std::size_t i = 1; i < ms.size() && ascending; ++i) {
      ascending = name(level, ms[i - 1]) < name(level, ms[i]);
    }
    if (ascending) return;
    std::stable_sort(level.order.begin(), level.order.end(), [&](uint32_t a, uint32_t b) {
      return name(level, ms[a]) < name(level, ms[b]);
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < level.order.size(); ++i) {
      if (i + 1 < level.order.size() &&
          name(level, ms[level.order[i]]) == name(level, ms[level.order[i + 1]])) {
        continue;
      }
      level.order[kept++] = level.order[i];
    }
    level.order.resize(kept);
  }

  std::string_view t_;
  OutputWriter& w_;
  std::string& buf_;
  // Per nesting depth, so that a member list survives the writing of nested values.
  std::deque<Level> levels_;
};

}  // namespace

void writeIndentedStream(std::string_view body, OutputWriter& out) {
  std::size_t pos = json::skipSpace(body, 0);
  Emitter(body, out).value(pos, 0);
  out.buffer().push_back('\n');
}

}  // namespace tolvane::shell
