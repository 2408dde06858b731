// The table is built straight from the body text: rows are found and their cells written
// without holding the answer as values, so a large listing costs little beyond its text.
#include "shell/output/table.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/scan.h"
#include "shell/output/cell_text.h"
#include "shell/output/column_aligner.h"
#include "shell/output/object_members.h"
#include "shell/output/output_writer.h"

namespace tolvane::shell {
namespace {

constexpr char kNoScalarColumns[] = "no scalar fields to show as a table; use --format json";
constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

// The width of a cell, made without writing its text where that is plain to see (a plain
// string, a short integer, a literal, an absent value) and in `scratch` otherwise.
// Returns false when the text holds a tab or line break, which splits the cell.
bool cellWidth(std::string_view body, std::size_t pos, std::string& scratch, uint32_t& width) {
  if (pos == kAbsent) {
    width = 0;
    return true;
  }
  switch (body[pos]) {
    case '"': {
      bool plain = false;
      const std::size_t end = json::skipStringPlain(body, pos, plain);
      // DEL passes as plain JSON but shows as an escape.
      if (plain && body.substr(pos, end - pos).find('\x7f') == std::string_view::npos) {
        width = static_cast<uint32_t>(end - pos - 2);
        return true;
      }
      break;
    }
    case 't':
      width = 4;
      return true;
    case 'f':
      width = 5;
      return true;
    case 'n':
      width = 0;
      return true;
    default:
      break;
  }
  scratch.clear();
  appendCellFromRaw(body, pos, scratch);
  for (char c : scratch) {
    if (c == '\t' || c == '\n') return false;
  }
  width = static_cast<uint32_t>(displayWidth(scratch));
  return true;
}

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <typename V>
using NameMap = std::unordered_map<std::string, V, StringHash, std::equal_to<>>;

bool isScalarStart(char c) {
  return c != '{' && c != '[';
}

// The objects of the listing (or the one object), found again on each pass rather than
// kept as a list of positions, which for a body of many small records costs a good part of
// the body's own size.
class Rows {
 public:
  static constexpr std::size_t kEnd = std::string_view::npos;
  // `body` holds a valid object or array whose first character is at `start`.
  Rows(std::string_view body, std::size_t start)
      : body_(body), start_(start), single_(body[start] == '{') {}

  // The first object, or kEnd when there is none.
  std::size_t first() const { return single_ ? start_ : objectFrom(start_ + 1); }
  // The object after the one `reader` read last.
  std::size_t next(const ObjectMembers& reader) const {
    return single_ ? kEnd : objectFrom(reader.end());
  }

 private:
  // The next element that is an object, from `pos` (after '[' or after an element).
  std::size_t objectFrom(std::size_t pos) const {
    for (;;) {
      pos = json::skipSpace(body_, pos);
      if (body_[pos] == ',') pos = json::skipSpace(body_, pos + 1);
      if (body_[pos] == ']') return kEnd;
      if (body_[pos] == '{') return pos;
      pos = json::skipValue(body_, pos);
    }
  }

  std::string_view body_;
  std::size_t start_;
  bool single_;
};

// scalarColumns over the body's rows without building them.
std::vector<std::string> scalarColumnsOf(std::string_view body, const Rows& rows) {
  NameMap<std::size_t> ids;
  std::vector<std::string_view> names;  // by id, pointing into `ids` keys
  std::vector<bool> everScalar;
  std::vector<std::size_t> seenInRow;  // row number + 1 that last touched the id
  std::vector<bool> lastScalar;
  std::vector<std::size_t> touched;
  std::vector<std::size_t> memberIds;  // ids of the last row's members, by position
  ObjectMembers reader(body);
  std::size_t r = 0;
  for (std::size_t at = rows.first(); at != Rows::kEnd; at = rows.next(reader), ++r) {
    touched.clear();
    const auto& members = reader.readAll(at);
    const bool same = reader.sameNamesAsLast();
    if (!same) memberIds.clear();
    for (std::size_t k = 0; k < members.size(); ++k) {
      const ObjectMember& m = members[k];
      if (!same) {
        const std::string_view name = reader.name(m);
        auto it = ids.find(name);
        if (it == ids.end()) {
          it = ids.emplace(std::string(name), names.size()).first;
          names.push_back(it->first);
          everScalar.push_back(false);
          seenInRow.push_back(0);
          lastScalar.push_back(false);
        }
        memberIds.push_back(it->second);
      }
      const std::size_t id = memberIds[k];
      if (seenInRow[id] != r + 1) {
        seenInRow[id] = r + 1;
        touched.push_back(id);
      }
      lastScalar[id] = isScalarStart(body[m.value]);  // a repeated name keeps the last value
    }
    for (std::size_t id : touched) {
      if (lastScalar[id]) everScalar[id] = true;
    }
  }
  std::vector<std::string> out;
  for (std::size_t id = 0; id < names.size(); ++id) {
    if (everScalar[id]) out.emplace_back(names[id]);
  }
  std::sort(out.begin(), out.end());
  auto id = std::find(out.begin(), out.end(), "id");
  if (id != out.end()) std::rotate(out.begin(), id, id + 1);
  return out;
}

Status writeUnchanged(std::string_view body, std::ostream& out) {
  OutputWriter w(&out);
  w.write(body);
  w.write("\n");
  return w.finish();
}

// The table's lines, made row by row, twice: once to measure the columns and once to
// write them, so that the table never has to be held whole.
class TableLines {
 public:
  TableLines(std::string_view body, const Rows& rows, const std::vector<std::string>& cols)
      : body_(body), rows_(rows), ncols_(cols.size()), valueAt_(ncols_), reader_(body) {
    for (std::size_t c = 0; c < ncols_; ++c) columnsByName_[cols[c]].push_back(c);
    for (std::size_t c = 0; c < ncols_; ++c) {
      if (c > 0) header_.push_back('\t');
      appendShown(cols[c], header_);
    }
    header_.push_back('\n');
  }

  // A row whose cells hold no tab or line break is one line of the table's cells, measured
  // and later written without making its text first.
  void measure(ColumnAligner& aligner) {
    aligner.measure(header_);
    std::vector<uint32_t> widths(ncols_);
    for (std::size_t at = rows_.first(); at != Rows::kEnd; at = rows_.next(reader_)) {
      readRow(at);
      bool simple = true;
      for (std::size_t c = 0; c < ncols_ && simple; ++c) {
        simple = cellWidth(body_, valueAt_[c], line_, widths[c]);
      }
      simpleRow_.push_back(simple);
      if (simple) {
        aligner.measureLine(widths.data(), ncols_);
      } else {
        aligner.measure(rowText());
      }
    }
  }

  Status write(ColumnAligner& aligner, std::ostream& stream) {
    OutputWriter out(&stream);
    aligner.write(header_, out);
    const auto appendCell = [&](std::size_t c, std::string& buf) {
      if (valueAt_[c] != kAbsent) appendCellFromRaw(body_, valueAt_[c], buf);
    };
    std::size_t r = 0;
    for (std::size_t at = rows_.first(); at != Rows::kEnd; at = rows_.next(reader_), ++r) {
      readRow(at);
      if (simpleRow_[r]) {
        aligner.writeLine(ncols_, appendCell, out);
      } else {
        aligner.write(rowText(), out);
      }
    }
    return out.finish();
  }

 private:
  // Finds where the row's cells' values start, kAbsent for a member the row lacks.
  void readRow(std::size_t at) {
    static const std::vector<std::size_t> kNoColumns;
    const auto& members = reader_.readAll(at);
    if (!reader_.sameNamesAsLast()) {
      memberColumns_.clear();
      for (const ObjectMember& m : members) {
        auto it = columnsByName_.find(reader_.name(m));
        memberColumns_.push_back(it == columnsByName_.end() ? &kNoColumns : &it->second);
      }
    }
    std::fill(valueAt_.begin(), valueAt_.end(), kAbsent);
    for (std::size_t k = 0; k < members.size(); ++k) {
      for (std::size_t c : *memberColumns_[k]) valueAt_[c] = members[k].value;  // last repeat wins
    }
  }

  // The row's text: its cells joined by tabs, ended by a line break.
  std::string_view rowText() {
    line_.clear();
    for (std::size_t c = 0; c < ncols_; ++c) {
      if (c > 0) line_.push_back('\t');
      if (valueAt_[c] != kAbsent) appendCellFromRaw(body_, valueAt_[c], line_);
    }
    line_.push_back('\n');
    return line_;
  }

  std::string_view body_;
  const Rows& rows_;
  std::size_t ncols_;
  NameMap<std::vector<std::size_t>> columnsByName_;  // a name may be asked for twice
  std::string header_;
  std::vector<const std::vector<std::size_t>*> memberColumns_;  // by member position
  std::vector<std::size_t> valueAt_;
  ObjectMembers reader_;
  std::string line_;
  std::vector<bool> simpleRow_;
};

}  // namespace

std::vector<std::string> scalarColumns(const std::vector<const json::Object*>& rows) {
  std::vector<std::string> out;
  for (const json::Object* row : rows) {
    for (const auto& [name, v] : *row) {
      if (!v.isObject() && !v.isArray()) out.push_back(name);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  auto id = std::find(out.begin(), out.end(), "id");
  if (id != out.end()) std::rotate(out.begin(), id, id + 1);
  return out;
}

Status renderTable(std::string_view body, const std::optional<std::vector<std::string>>& columns,
                   std::ostream& stream) {
  if (!json::validate(body).ok()) return writeUnchanged(body, stream);
  const std::size_t pos = json::skipSpace(body, 0);
  if (body[pos] != '{' && body[pos] != '[') return writeUnchanged(body, stream);
  const Rows rows(body, pos);
  if (rows.first() == Rows::kEnd) return Status::success();

  const std::vector<std::string> cols = columns ? *columns : scalarColumnsOf(body, rows);
  if (cols.empty()) return Error::plain(kNoScalarColumns);

  TableLines table(body, rows, cols);
  ColumnAligner aligner;
  table.measure(aligner);
  return table.write(aligner, stream);
}

}  // namespace tolvane::shell
