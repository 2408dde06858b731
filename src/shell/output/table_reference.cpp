#include "shell/output/table_reference.h"

#include <algorithm>

#include "platform/json/json.h"
#include "shell/output/cell_text.h"
#include "shell/output/column_aligner.h"
#include "shell/output/table.h"

namespace tolvane::shell::reference {
namespace {

struct Cell {
  std::string text;
  std::size_t width;
};

class Aligner {
 public:
  std::string run(std::string_view text) {
    std::vector<Cell> line;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size()) {
        std::string last(text.substr(start));
        if (!last.empty()) line.push_back({last, displayWidth(last)});
        lines_.push_back(line);
        lastTerminated_ = false;
        flush();
        break;
      }
      if (text[i] == '\t' || text[i] == '\n') {
        std::string c(text.substr(start, i - start));
        line.push_back({c, displayWidth(c)});
        start = i + 1;
        if (text[i] == '\n') {
          const bool single = line.size() == 1;
          lines_.push_back(line);
          line.clear();
          if (single) {
            lastTerminated_ = true;
            flush();
          }
        }
      }
    }
    return out_;
  }

 private:
  void flush() {
    format(0, lines_.size());
    lines_.clear();
  }

  // Writes lines [line0, line1): a run of lines that all have a cell in the current
  // column is a block that gets one width, and within it the next column forms blocks of
  // its own. The blocks nest as deep as a line has cells, so they are kept on an explicit
  // stack rather than the call stack; frame k works on column k.
  void format(std::size_t line0, std::size_t line1) {
    struct Frame {
      std::size_t line0, line1, next;
    };
    std::vector<Frame> stack{{line0, line1, line0}};
    while (!stack.empty()) {
      const std::size_t column = stack.size() - 1;
      Frame& f = stack.back();
      bool descended = false;
      for (; f.next < f.line1; ++f.next) {
        if (column + 1 >= lines_[f.next].size()) continue;
        writeLines(f.line0, f.next);
        f.line0 = f.next;
        std::size_t end = f.next;
        std::size_t width = 0;
        for (; end < f.line1; ++end) {
          if (column + 1 >= lines_[end].size()) break;
          width = std::max(width, lines_[end][column].width + 2);
        }
        widths_.push_back(width);
        f.next = end;
        stack.push_back({f.line0, end, f.line0});  // `f` is not used past this point
        descended = true;
        break;
      }
      if (descended) continue;
      writeLines(f.line0, f.line1);
      stack.pop_back();
      if (stack.empty()) break;
      // Back in the enclosing column: the block ended where its lines stopped having a cell.
      widths_.pop_back();
      Frame& parent = stack.back();
      parent.line0 = parent.next;
      ++parent.next;
    }
  }

  void writeLines(std::size_t line0, std::size_t line1) {
    for (std::size_t i = line0; i < line1; ++i) {
      const auto& line = lines_[i];
      for (std::size_t j = 0; j < line.size(); ++j) {
        out_ += line[j].text;
        if (j < widths_.size()) out_.append(widths_[j] - line[j].width, ' ');
      }
      // Every line but an unterminated last one ends in a line break.
      if (i + 1 < lines_.size() || lastTerminated_) out_.push_back('\n');
    }
  }

  std::vector<std::vector<Cell>> lines_;
  std::vector<std::size_t> widths_;
  bool lastTerminated_ = true;
  std::string out_;
};

}  // namespace

std::string align(std::string_view text) {
  return Aligner().run(text);
}

Result<std::string> table(std::string_view body,
                          const std::optional<std::vector<std::string>>& columns) {
  auto v = json::parse(body);
  if (!v.ok()) return std::string(body) + "\n";
  std::vector<const json::Object*> rows;
  if (v->isObject()) {
    rows.push_back(&v->object());
  } else if (v->isArray()) {
    for (const auto& item : v->array()) {
      if (item.isObject()) rows.push_back(&item.object());
    }
  } else {
    return std::string(body) + "\n";
  }
  if (rows.empty()) return std::string();
  const std::vector<std::string> cols = columns ? *columns : scalarColumns(rows);
  if (cols.empty()) return Error::plain("no scalar fields to show as a table; use --format json");
  std::string text;
  for (std::size_t c = 0; c < cols.size(); ++c) {
    if (c > 0) text += "\t";
    appendShown(cols[c], text);
  }
  text += "\n";
  for (const json::Object* row : rows) {
    for (std::size_t c = 0; c < cols.size(); ++c)
      text += (c ? "\t" : "") + cell(row->find(cols[c]));
    text += "\n";
  }
  return align(text);
}

std::string indented(std::string_view body) {
  auto v = json::parse(body);
  if (!v.ok()) return std::string(body) + "\n";
  return json::writeIndented(*v);
}

}  // namespace tolvane::shell::reference
