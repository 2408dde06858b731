// The members of one JSON object read straight from the body text: each name, decoded, and
// where its value starts, as the indented writer reads objects. (The table reads its rows
// with RowReader, which also tells which values are their own cell text.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/text.h"
#include "platform/json/scan.h"

namespace tolvane::shell {

// One member: its decoded name (in the body when written there as it stands, else in the
// reader's scratch text) and the position of its value in the body.
struct ObjectMember {
  std::size_t nameStart;
  uint32_t nameLength;
  bool plain;
  std::size_t value;
};

class ObjectMembers {
 public:
  explicit ObjectMembers(std::string_view body) : body_(body) {}

  // Starts a new object: forgets the members and names read so far.
  void clear();
  // Reads the member whose name starts at `pos` (its opening quote) and returns where its
  // value starts. The value itself is left to the caller. Always inlined: it runs once per
  // member, and a call per member costs the indented writer a few per cent.
  [[gnu::always_inline]] std::size_t read(std::size_t pos) {
    // Filled in place: a member built aside and copied in stalls on its partial stores.
    ObjectMember& m = members_.emplace_back();
    const std::size_t index = members_.size() - 1;
    std::size_t nameEnd = 0;
    if (likeLast_ && index < lastNames_.size() && standsAt(lastNames_[index], pos)) {
      // The same plain name as the previous object's member here: no need to scan it.
      m.plain = true;
      m.nameStart = pos + 1;
      m.nameLength = static_cast<uint32_t>(lastNames_[index].size());
      nameEnd = pos + 2 + lastNames_[index].size();
    } else {
      likeLast_ = false;
      bool plain = false;
      nameEnd = json::skipStringPlain(body_, pos, plain);
      m.plain = plain;
      if (plain) {
        m.nameStart = pos + 1;
        m.nameLength = static_cast<uint32_t>(nameEnd - pos - 2);
      } else {
        m.nameStart = scratch_.size();
        json::decodeString(body_, pos, scratch_);
        m.nameLength = static_cast<uint32_t>(scratch_.size() - m.nameStart);
      }
    }
    m.value = json::skipSpace(body_, json::skipSpace(body_, nameEnd) + 1);
    return m.value;
  }
  // Every member of the object at `pos` (its '{'), in document order.
  const std::vector<ObjectMember>& readAll(std::size_t pos);
  // Just past the closing '}' of the object readAll read last.
  std::size_t end() const { return end_; }

  const std::vector<ObjectMember>& members() const { return members_; }
  std::string_view name(const ObjectMember& m) const {
    return (m.plain ? body_ : std::string_view(scratch_)).substr(m.nameStart, m.nameLength);
  }

  // Whether the object just read has exactly the names of the one read before it, all
  // standing plainly in the body. The records of a listing usually do, which spares
  // looking up or sorting their names again. An empty object never counts.
  bool sameNamesAsLast();

 private:
  // Whether the literal at `pos` (an opening quote) is exactly `name` in quotes. A plain
  // name holds no quote or backslash, so the quote after it closes the literal.
  bool standsAt(std::string_view name, std::size_t pos) const {
    const std::size_t close = pos + 1 + name.size();
    if (close >= body_.size() || body_[close] != '"') return false;
    return sameBytes(body_.data() + pos + 1, name.data(), name.size());
  }

  std::string_view body_;
  std::vector<ObjectMember> members_;
  // Whether every member read since clear() matched the previous object's names so far.
  bool likeLast_ = true;
  std::string scratch_;
  std::vector<std::string_view> lastNames_;
  std::size_t end_ = 0;
};

}  // namespace tolvane::shell
