// Buffered writing of a result to the output stream in large chunks, so that a large
// answer is neither held twice in memory nor written in small pieces.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace tolvane::shell {

class OutputWriter {
 public:
  // How much output gathers before it goes to the stream, here and in callers that fill
  // chunks of their own.
  static constexpr std::size_t kChunk = 1 << 19;

  explicit OutputWriter(std::ostream* out) : out_(out) {}

  // Callers append here and call flushIfFull() at convenient points.
  std::string& buffer() { return buf_; }
  void flushIfFull() {
    if (buf_.size() >= kChunk) flush();
  }
  void write(std::string_view s) {
    buf_ += s;
    flushIfFull();
  }
  // Writes what is buffered and then `s` straight to the stream, for a caller that fills
  // large chunks of its own and would otherwise have them copied here first.
  void writeChunk(std::string_view s);
  // Writes what is left and flushes the stream; the first write failure is the error.
  Status finish();

 private:
  void flush();
  void send(const char* data, std::size_t size);

  std::ostream* out_;
  std::string buf_;
  bool failed_ = false;
  int errno_ = 0;
};

// "write output: <reason>" for a write that failed with `errnoValue` (0: reason unknown).
Error writeOutputError(int errnoValue);

// Whether everything written to `out` arrived: the stream met no failure before (the errno
// of a failed write is usually still set when the caller looks) nor on a final flush.
Status outputReached(std::ostream& out);

// Writes the whole text and flushes: the shape of every small output.
Status writeAll(std::ostream* out, std::string_view text);

}  // namespace tolvane::shell
