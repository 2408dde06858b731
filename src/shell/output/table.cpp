// The table is built straight from the body text: rows are found and their cells written
// without holding the answer as values, so a large listing costs little beyond its text.
#include "shell/output/table.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/scan.h"
#include "shell/output/cell_text.h"
#include "shell/output/column_aligner.h"
#include "shell/output/name_map.h"
#include "shell/output/output_writer.h"
#include "shell/output/scalar_column_finder.h"
#include "shell/output/table_row_reader.h"

namespace tolvane::shell {
namespace {

constexpr char kNoScalarColumns[] = "no scalar fields to show as a table; use --format json";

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
  // The object after the one that ends at `end`.
  std::size_t next(std::size_t end) const { return single_ ? kEnd : objectFrom(end); }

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
  TableLines(std::string_view body, const std::vector<std::string>& cols)
      : body_(body), ncols_(cols.size()), valueAt_(ncols_) {
    for (std::size_t c = 0; c < ncols_; ++c) columnsByName_[cols[c]].push_back(c);
    for (std::size_t c = 0; c < ncols_; ++c) {
      if (c > 0) header_.push_back('\t');
      appendShown(cols[c], header_);
    }
    header_.push_back('\n');
  }

  void measureHeader(ColumnAligner& aligner) { aligner.measure(header_); }

  // Measures the row `row` read last as the aligner would measure its text: cells joined
  // by tabs and ended by a line break, a tab or line break inside a cell splitting it. Only
  // cells whose text is not plain from the body are made.
  void measureRow(const RowReader& row, ColumnAligner& aligner) {
    mapRow(row);
    widths_.clear();
    bool simple = true;
    for (std::size_t c = 0; c < ncols_; ++c) {
      const RowValue* v = valueAt_[c];
      uint32_t width = 0;
      if (knownWidth(v, width)) {
        widths_.push_back(width);
        continue;
      }
      text_.clear();
      appendCellFromRaw(body_, v->start, text_);
      forEachPiece(text_, [&](std::string_view piece, char after) {
        widths_.push_back(static_cast<uint32_t>(displayWidth(piece)));
        if (after == '\0') return;
        simple = false;
        if (after == '\n') {
          aligner.measureLine(widths_.data(), widths_.size());
          widths_.clear();
        }
      });
    }
    aligner.measureLine(widths_.data(), widths_.size());
    simpleRow_.push_back(simple);
  }

  // Writes the rows measureRow() saw, in the same order.
  Status write(std::string_view body, const Rows& rows, ColumnAligner& aligner,
               std::ostream& stream) {
    OutputWriter out(&stream);
    aligner.write(header_, out);
    const auto appendCell = [&](std::size_t c, std::string& buf) -> std::size_t {
      return appendCellText(valueAt_[c], buf);
    };
    RowReader row(body);
    mapped_ = false;
    std::size_t r = 0;
    for (std::size_t at = rows.first(); at != Rows::kEnd; at = rows.next(row.end()), ++r) {
      row.read(at);
      mapRow(row);
      if (simpleRow_[r]) {
        aligner.writeLine(ncols_, appendCell, out);
      } else {
        writeSplitRow(aligner, out);
      }
    }
    return out.finish();
  }

 private:
  // Points each column at its value in the row, nullptr for a member the row lacks.
  void mapRow(const RowReader& row) {
    const std::vector<RowValue>& members = row.members();
    if (!mapped_ || !row.sameNamesAsLast()) {
      // The rows that follow with the same names reuse this: which member fills which column.
      fills_.clear();
      for (std::size_t k = 0; k < members.size(); ++k) {
        auto it = columnsByName_.find(row.name(k));
        if (it == columnsByName_.end()) continue;
        for (std::size_t c : it->second) fills_.push_back({c, k});  // last repeat wins
      }
      std::fill(valueAt_.begin(), valueAt_.end(), nullptr);
      mapped_ = true;
    }
    for (const Fill& f : fills_) valueAt_[f.column] = &members[f.member];
  }

  // The width of a cell whose text is plain to see without making it.
  bool knownWidth(const RowValue* v, uint32_t& width) const {
    if (v == nullptr || body_[v->start] == 'n') {
      width = 0;
      return true;
    }
    if (!v->ownText) return false;
    width = v->ownWidthIn(body_);
    return true;
  }

  // Appends the cell's text and returns its width.
  std::size_t appendCellText(const RowValue* v, std::string& buf) const {
    if (v == nullptr) return 0;
    if (v->ownText) {
      const std::string_view text = v->ownTextIn(body_);
      buf.append(text.data(), text.size());
      return v->ownWidthIn(body_);
    }
    const std::size_t from = buf.size();
    appendCellFromRaw(body_, v->start, buf);
    return displayWidth(std::string_view(buf).substr(from));
  }

  // Calls onPiece(piece, after) for the parts of a cell's text between its tabs and line
  // breaks, `after` being the tab or line break that ends the part or '\0' for the last.
  template <typename OnPiece>
  static void forEachPiece(std::string_view text, OnPiece onPiece) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\t' || text[i] == '\n') {
        onPiece(text.substr(from, i - from), text[i]);
        from = i + 1;
      }
    }
    onPiece(text.substr(from), '\0');
  }

  // Writes a row that measureRow() found split by tabs or line breaks in its cells, in the
  // lines it measured: the row's text is made once, cut into pieces with their widths.
  void writeSplitRow(ColumnAligner& aligner, OutputWriter& out) {
    text_.clear();
    pieces_.clear();
    for (std::size_t c = 0; c < ncols_; ++c) {
      const RowValue* v = valueAt_[c];
      const std::size_t start = text_.size();
      uint32_t width = 0;
      if (knownWidth(v, width)) {
        appendCellText(v, text_);
        pieces_.push_back({start, text_.size(), width, false});
        continue;
      }
      appendCellFromRaw(body_, v->start, text_);
      const std::string_view made = std::string_view(text_).substr(start);
      forEachPiece(made, [&](std::string_view piece, char after) {
        const auto from = static_cast<std::size_t>(piece.data() - text_.data());
        pieces_.push_back(
            {from, from + piece.size(), static_cast<uint32_t>(displayWidth(piece)), after == '\n'});
      });
    }
    pieces_.back().endsLine = true;
    std::size_t first = 0;
    const auto appendPiece = [&](std::size_t j, std::string& buf) -> std::size_t {
      const Piece& p = pieces_[first + j];
      buf.append(text_, p.start, p.end - p.start);
      return p.width;
    };
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
      if (!pieces_[i].endsLine) continue;
      aligner.writeLine(i + 1 - first, appendPiece, out);
      first = i + 1;
    }
  }

  std::string_view body_;
  std::size_t ncols_;
  NameMap<std::vector<std::size_t>> columnsByName_;  // a name may be asked for twice
  std::string header_;
  struct Fill {
    std::size_t column;
    std::size_t member;
  };
  std::vector<Fill> fills_;
  bool mapped_ = false;
  std::vector<const RowValue*> valueAt_;
  std::vector<uint32_t> widths_;
  std::string text_;
  // A cell, or a part of one between tabs and line breaks, in text_.
  struct Piece {
    std::size_t start, end;
    uint32_t width;
    bool endsLine;
  };
  std::vector<Piece> pieces_;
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
  putInColumnOrder(out);
  return out;
}

Status renderTable(std::string_view body, const std::optional<std::vector<std::string>>& columns,
                   std::ostream& stream) {
  if (!json::validate(body).ok()) return writeUnchanged(body, stream);
  const std::size_t pos = json::skipSpace(body, 0);
  if (body[pos] != '{' && body[pos] != '[') return writeUnchanged(body, stream);
  const Rows rows(body, pos);
  if (rows.first() == Rows::kEnd) return Status::success();

  std::optional<TableLines> table;
  ColumnAligner aligner;
  const auto measureAll = [&](const std::vector<std::string>& cols) {
    table.emplace(body, cols);
    aligner = ColumnAligner();
    table->measureHeader(aligner);
    RowReader row(body);
    for (std::size_t at = rows.first(); at != Rows::kEnd; at = rows.next(row.end())) {
      row.read(at);
      table->measureRow(row, aligner);
    }
  };
  if (columns) {
    if (columns->empty()) return Error::plain(kNoScalarColumns);
    measureAll(*columns);
  } else {
    // The columns are found in one walk over the rows, measured on the way on the guess
    // that the first row names them all; a later row that adds a column ends the guess,
    // and the rows are measured again once the columns are known.
    RowReader row(body);
    ScalarColumnFinder finder(body);
    std::size_t at = rows.first();
    row.read(at);
    finder.add(row);
    std::vector<std::string> cols = finder.columns();
    bool guessHolds = !cols.empty();
    if (guessHolds) {
      table.emplace(body, cols);
      table->measureHeader(aligner);
      table->measureRow(row, aligner);
    }
    for (at = rows.next(row.end()); at != Rows::kEnd; at = rows.next(row.end())) {
      row.read(at);
      if (finder.add(row)) guessHolds = false;
      if (guessHolds) table->measureRow(row, aligner);
    }
    if (!guessHolds) {
      cols = finder.columns();
      if (cols.empty()) return Error::plain(kNoScalarColumns);
      measureAll(cols);
    }
  }
  return table->write(body, rows, aligner, stream);
}

}  // namespace tolvane::shell
