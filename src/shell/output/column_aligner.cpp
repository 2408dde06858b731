#include "shell/output/column_aligner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tolvane::shell {
namespace {

constexpr std::size_t kPadding = 2;

// Length of the valid UTF-8 character at p, or 1 for a byte that does not start one.
std::size_t charLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char b = *p;
  std::size_t need = 0;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  if (static_cast<std::size_t>(end - p) <= need) return 1;
  for (std::size_t k = 1; k <= need; ++k) {
    if (p[k] < lo || p[k] > hi) return 1;
    lo = 0x80;
    hi = 0xBF;
  }
  return need + 1;
}

// One line of the text: where it starts and its cells' widths, as an index range into
// the shared cell arrays.
struct Line {
  std::size_t start;
  std::size_t end;  // the "\n" or the end of the text
  std::size_t firstCell;
  std::size_t cells;
  bool terminated;  // ended by "\n"
};

// The next tab or line break at or after pos, or the text's end.
std::size_t nextStop(std::string_view text, std::size_t pos) {
  const char* p = text.data();
  const std::size_t n = text.size();
  while (pos < n && p[pos] != '\t' && p[pos] != '\n') ++pos;
  return pos;
}

}  // namespace

std::size_t displayWidth(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  std::size_t n = 0;
  while (p < end) {
    if (*p < 0x80) {
      ++p;
    } else {
      p += charLength(p, end);
    }
    ++n;
  }
  return n;
}

void alignColumns(std::string_view text, OutputWriter& out) {
  // Split into lines and cells, measuring each cell.
  std::vector<Line> lines;
  std::vector<uint32_t> width;  // per cell: its own width, later the padded width
  std::vector<uint32_t> own;    // per cell: its own width
  std::size_t pos = 0;
  while (pos < text.size()) {
    Line line{pos, 0, own.size(), 0, false};
    std::size_t cellStart = pos;
    for (;;) {
      const std::size_t stop = nextStop(text, cellStart);
      own.push_back(static_cast<uint32_t>(displayWidth(text.substr(cellStart, stop - cellStart))));
      ++line.cells;
      if (stop == text.size()) {
        // A last line without "\n": an empty final cell does not count.
        if (stop == cellStart) {
          own.pop_back();
          --line.cells;
        }
        line.end = stop;
        pos = stop;
        break;
      }
      if (text[stop] == '\n') {
        line.terminated = true;
        line.end = stop;
        pos = stop + 1;
        break;
      }
      cellStart = stop + 1;
    }
    lines.push_back(line);
  }
  width.assign(own.size(), 0);

  // Column blocks: column j of a line takes part when the line has a cell after it. Walk
  // the lines keeping the open blocks (always columns 0..open-1) and close a block when a
  // line lacks its column, giving all its cells the block's width.
  std::vector<std::size_t> blockStart;
  std::vector<uint32_t> blockWidth;
  const auto close = [&](std::size_t column, std::size_t endLine) {
    for (std::size_t l = blockStart[column]; l < endLine; ++l) {
      width[lines[l].firstCell + column] = blockWidth[column];
    }
  };
  for (std::size_t l = 0; l <= lines.size(); ++l) {
    const std::size_t columns = l < lines.size() && lines[l].cells > 0 ? lines[l].cells - 1 : 0;
    while (blockStart.size() > columns) {
      close(blockStart.size() - 1, l);
      blockStart.pop_back();
      blockWidth.pop_back();
    }
    if (l == lines.size()) break;
    while (blockStart.size() < columns) {
      blockStart.push_back(l);
      blockWidth.push_back(0);
    }
    for (std::size_t j = 0; j < columns; ++j) {
      const uint32_t w = own[lines[l].firstCell + j] + kPadding;
      if (w > blockWidth[j]) blockWidth[j] = w;
    }
  }

  // Write: each cell but the last of a line padded to its block width.
  std::string& buf = out.buffer();
  for (const Line& line : lines) {
    std::size_t cellStart = line.start;
    for (std::size_t j = 0; j < line.cells; ++j) {
      const std::size_t c = line.firstCell + j;
      const bool last = j + 1 == line.cells;
      const std::size_t cellEnd = std::min(nextStop(text, cellStart), line.end);
      buf.append(text.data() + cellStart, cellEnd - cellStart);
      if (!last) buf.append(width[c] - own[c], ' ');
      cellStart = cellEnd + 1;
    }
    if (line.terminated) buf.push_back('\n');
    out.flushIfFull();
  }
}

}  // namespace tolvane::shell
