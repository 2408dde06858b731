#include "shell/output/column_aligner.h"

#include <algorithm>
#include <cstring>

#include "platform/json/utf8.h"

namespace tolvane::shell {
namespace {

// Length of the valid UTF-8 character at p (*p >= 0x80), or 1 for a byte that does not
// start one: an invalid byte counts as one column of its own.
std::size_t charLength(const unsigned char* p, const unsigned char* end) {
  bool valid = false;
  const std::size_t n = json::utf8::sequence(p, end, valid);
  return valid ? n : 1;
}

}  // namespace

std::size_t displayWidth(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  // ASCII, the usual content, is one column per byte: check eight bytes at a time.
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ULL) break;
    p += 8;
  }
  std::size_t n = static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(s.data()));
  while (p < end) {
    p += *p < 0x80 ? 1 : charLength(p, end);
    ++n;
  }
  return n;
}

template <typename F>
void ColumnAligner::forEachLine(std::string_view chunk, F f) {
  const char* t = chunk.data();
  const std::size_t n = chunk.size();
  std::size_t pos = 0;
  while (pos < n) {
    cells_.clear();
    std::size_t start = pos;
    for (;;) {
      std::size_t stop = start;
      while (stop < n && t[stop] != '\t' && t[stop] != '\n') ++stop;
      const auto width = static_cast<uint32_t>(displayWidth(chunk.substr(start, stop - start)));
      if (stop == n) {
        // A last line without "\n": an empty final cell does not count.
        if (stop > start) cells_.push_back({start, stop, width});
        f(cells_, false);
        return;
      }
      cells_.push_back({start, stop, width});
      if (t[stop] == '\n') {
        f(cells_, true);
        pos = stop + 1;
        break;
      }
      start = stop + 1;
    }
  }
}

void ColumnAligner::measure(std::string_view chunk) {
  forEachLine(chunk, [&](const std::vector<Cell>& cells, bool) {
    widths_.clear();
    for (const Cell& c : cells) widths_.push_back(c.width);
    measureLine(widths_.data(), widths_.size());
  });
}

void ColumnAligner::measureLine(const uint32_t* widths, std::size_t cells) {
  // Column j takes part in a block when a cell follows it on the line.
  const std::size_t columns = cells == 0 ? 0 : cells - 1;
  while (open_.size() > columns) {
    blockWidths_[open_.size() - 1].push_back(open_.back());
    open_.pop_back();
  }
  if (blockWidths_.size() < columns) blockWidths_.resize(columns);
  open_.resize(std::max(open_.size(), columns), 0);
  for (std::size_t j = 0; j < columns; ++j)
    open_[j] = std::max(open_[j], widths[j] + kColumnPadding);
}

const uint32_t* ColumnAligner::beginLine(std::size_t cells) {
  if (!measured_) {
    // The measuring is over: close the blocks still open.
    while (!open_.empty()) {
      blockWidths_[open_.size() - 1].push_back(open_.back());
      open_.pop_back();
    }
    nextBlock_.assign(blockWidths_.size(), 0);
    measured_ = true;
  }
  const std::size_t columns = cells == 0 ? 0 : cells - 1;
  if (current_.size() > columns) current_.resize(columns);
  while (current_.size() < columns) {
    const std::size_t j = current_.size();
    current_.push_back(blockWidths_[j][nextBlock_[j]++]);
  }
  return current_.data();
}

void ColumnAligner::write(std::string_view chunk, OutputWriter& out) {
  std::string& buf = out.buffer();
  forEachLine(chunk, [&](const std::vector<Cell>& cells, bool terminated) {
    const uint32_t* widths = beginLine(cells.size());
    for (std::size_t j = 0; j < cells.size(); ++j) {
      buf.append(chunk.data() + cells[j].start, cells[j].end - cells[j].start);
      if (j + 1 < cells.size()) pad(buf, widths[j], cells[j].width);
    }
    if (terminated) buf.push_back('\n');
    out.flushIfFull();
  });
}

void alignColumns(std::string_view text, OutputWriter& out) {
  ColumnAligner aligner;
  aligner.measure(text);
  aligner.write(text, out);
}

}  // namespace tolvane::shell
