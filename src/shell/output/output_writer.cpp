#include "shell/output/output_writer.h"

#include <cstring>

#include "platform/os/os.h"

namespace tolvane::shell {

namespace {

// A reader that stopped early (`| head`) ends the program quietly, as it does on Unix by the
// broken-pipe signal; every other lost output stays an error.
// Returns the failure's errno, for the message.
int endIfReaderGone() {
  const os::WriteFailure failure = os::lastWriteFailure();
  if (os::outputReaderGone(failure)) os::endForGoneReader();
  return failure.errnoValue;
}

}  // namespace

void OutputWriter::send(const char* data, std::size_t size) {
  if (failed_ || size == 0) return;
  os::beginWrite();
  out_->write(data, static_cast<std::streamsize>(size));
  if (!*out_) {
    failed_ = true;
    errno_ = endIfReaderGone();
  }
}

void OutputWriter::flush() {
  send(buf_.data(), buf_.size());
  buf_.clear();
}

void OutputWriter::writeChunk(std::string_view s) {
  // What is buffered was written earlier, so it has to go out before `s`.
  flush();
  send(s.data(), s.size());
}

Status OutputWriter::finish() {
  flush();
  if (!failed_) {
    os::beginWrite();
    out_->flush();
    if (!*out_) {
      failed_ = true;
      errno_ = endIfReaderGone();
    }
  }
  if (!failed_) return Status::success();
  return writeOutputError(errno_);
}

Error writeOutputError(int errnoValue) {
  std::string msg = "write output: ";
  msg += errnoValue != 0 ? std::strerror(errnoValue) : "stream error";
  return Error::plain(std::move(msg));
}

Status outputReached(std::ostream& out) {
  if (out) {
    os::beginWrite();
    out.flush();
  }
  if (out) return Status::success();
  return writeOutputError(endIfReaderGone());
}

Status writeAll(std::ostream* out, std::string_view text) {
  OutputWriter w(out);
  w.write(text);
  return w.finish();
}

}  // namespace tolvane::shell
