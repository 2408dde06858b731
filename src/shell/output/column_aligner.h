// Aligns tab-separated text into columns: every cell a tab ends is padded with spaces to
// the widest such cell of its column block plus kColumnPadding; the last cell of a line is written
// as it is. A column block is a run of consecutive lines that all have that column
// followed by a tab. Widths count code points.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/output/output_writer.h"

namespace tolvane::shell {

// The spaces between the widest cell of a column block and the next column.
inline constexpr uint32_t kColumnPadding = 2;

// Code points in s, each byte of an invalid sequence counting as one.
std::size_t displayWidth(std::string_view s);

// Aligns text in two passes over the same chunks, so that a large table never has to
// exist as one text: measure() every chunk, then write() the same chunks in the same
// order. A chunk holds whole lines ended by "\n"; only the very last chunk may end in a
// line without one.
class ColumnAligner {
 public:
  void measure(std::string_view chunk);
  // measure() of one line whose cells' widths are known and hold no tab or line break.
  void measureLine(const uint32_t* widths, std::size_t cells);
  void write(std::string_view chunk, OutputWriter& out);
  // write() of the line measureLine() saw, without its text made first: appendCell(j, buf)
  // appends cell j's text, which holds no tab or line break, to `buf` and returns its width.
  template <typename AppendCell>
  void writeLine(std::size_t cells, AppendCell appendCell, OutputWriter& out) {
    const uint32_t* widths = beginLine(cells);
    std::string& buf = out.buffer();
    for (std::size_t j = 0; j < cells; ++j) {
      const std::size_t width = appendCell(j, buf);
      if (j + 1 < cells) pad(buf, widths[j], width);
    }
    buf.push_back('\n');
    out.flushIfFull();
  }

 private:
  // The padded widths of the next line's cells but the last, in the order measure() saw
  // the lines.
  const uint32_t* beginLine(std::size_t cells);
  // Fills a cell `width` wide up to its column's `padded` width.
  static void pad(std::string& buf, uint32_t padded, std::size_t width) {
    buf.append(padded - width, ' ');
  }

  struct Cell {
    std::size_t start, end;
    uint32_t width;
  };
  // Splits the chunk into lines and calls f(cells, terminated) for each.
  template <typename F>
  void forEachLine(std::string_view chunk, F f);

  std::vector<Cell> cells_;
  std::vector<uint32_t> widths_;
  // Measuring: the widths of the blocks open at the current line, by column; closed
  // blocks' widths go to blockWidths_, by column in line order.
  std::vector<uint32_t> open_;
  std::vector<std::vector<uint32_t>> blockWidths_;
  bool measured_ = false;
  // Writing: the width of each open block, and the next block of each column.
  std::vector<uint32_t> current_;
  std::vector<std::size_t> nextBlock_;
};

// Appends the aligned form of the whole text to `out`.
void alignColumns(std::string_view text, OutputWriter& out);

}  // namespace tolvane::shell
