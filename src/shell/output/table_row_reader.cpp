#include "shell/output/table_row_reader.h"

#include "platform/base/text.h"
#include "platform/json/byte_search.h"
#include "platform/json/scan.h"
#include "shell/output/cell_text.h"

namespace tolvane::shell {
namespace {

// The bytes a cell does not show as they stand: '"', '\\', DEL and anything outside printable
// ASCII. A validated string always has its closing quote before the body's end.
using CellStops = json::bytes::StopSet<true, '"', '\\', 0x7F>;

// The end of the string value at m.start, and whether a cell shows it as it stands.
void readString(std::string_view body, RowValue& m) {
  // Valid UTF-8 is shown as it stands, a character a column, but for the C1 controls
  // (U+0080 to U+009F), which a cell escapes.
  const auto* t = reinterpret_cast<const unsigned char*>(body.data());
  const auto* bodyEnd = t + body.size();
  const unsigned char* stop = t + m.start + 1;
  for (;;) {
    stop = CellStops::find(stop, bodyEnd);
    const unsigned char c = *stop;
    if (c < 0x80) break;  // '"', '\\', DEL or a control
    const std::size_t len = shownLengthAt(stop, bodyEnd);
    if (len == 0) break;
    stop += len;
    m.wide += static_cast<uint32_t>(len - 1);
  }
  const auto at = static_cast<std::size_t>(stop - t);
  m.ownText = *stop == '"';
  m.end = m.ownText ? at + 1 : json::skipStringFrom(body, at);
}

// The extent of the value starting at m.start, and whether it is ownText.
void readValue(std::string_view body, RowValue& m) {
  const auto* t = reinterpret_cast<const unsigned char*>(body.data());
  const std::size_t v = m.start;
  m.ownText = false;
  m.wide = 0;
  switch (body[v]) {
    case '"':
      readString(body, m);
      return;
    case 't':
      m.end = v + 4;
      m.ownText = true;
      return;
    case 'f':
      m.end = v + 5;
      m.ownText = true;
      return;
    case 'n':
      m.end = v + 4;
      return;
    case '{':
    case '[':
      m.end = static_cast<std::size_t>(json::bytes::pastContainer(t + v, t + body.size()) - t);
      return;
    default: {
      bool digitsOnly = false;
      m.end = json::skipNumber(body, v, digitsOnly);
      m.ownText = (digitsOnly && m.end - v <= 15) || isOwnCellNumber(body.substr(v, m.end - v));
      return;
    }
  }
}

// Where the value of member k, whose name starts at pos, starts; clears likeLast when the
// member's head differs from the one lastHeads holds for it.
std::size_t valueStart(std::string_view body, const std::vector<std::string_view>& lastHeads,
                       std::size_t k, std::size_t pos, bool& likeLast) {
  // The same bytes as the previous object's member head here (name, colon and any white
  // space): the same name, and the value starts as far on, or past white space the
  // previous head did not have.
  if (likeLast && k < lastHeads.size() && lastHeads[k].size() <= body.size() - pos &&
      sameBytes(body.data() + pos, lastHeads[k].data(), lastHeads[k].size())) {
    return json::skipSpace(body, pos + lastHeads[k].size());  // white space it lacked
  }
  likeLast = false;
  return json::skipSpace(body, json::skipSpace(body, json::skipString(body, pos)) + 1);
}

}  // namespace

void RowReader::read(std::size_t pos) {
  members_.clear();
  bool likeLast = true;
  pos = json::skipSpace(body_, pos + 1);
  while (body_[pos] != '}') {
    RowValue& m = members_.emplace_back();
    m.nameStart = pos;
    m.start = valueStart(body_, lastHeads_, members_.size() - 1, pos, likeLast);
    readValue(body_, m);
    pos = json::skipSpace(body_, m.end);
    if (body_[pos] == ',') pos = json::skipSpace(body_, pos + 1);
  }
  end_ = pos + 1;
  same_ = likeLast && members_.size() == lastHeads_.size() && !members_.empty();
  if (!same_) rememberNames();
}

void RowReader::rememberNames() {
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
