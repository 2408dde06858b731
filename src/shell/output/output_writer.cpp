/*
 * Gathers output in a buffer and passes it to the stream, keeping the first failure and its errno.
 * Later sends are then dropped. finish() has to be called to push out the rest and learn the
 * result.
 */
#include "shell/output/output_writer.h"

#include <cerrno>
#include <cstring>

#include "platform/os/os.h"

namespace tolvane::shell {

namespace {

// A reader that stopped early (`| head`) ends the program quietly, as it does on Unix by the
// broken-pipe signal; every other lost output stays an error.
void endIfReaderGone(int errnoValue) {
  if (os::outputReaderGone(errnoValue)) os::endForGoneReader();
}

}  // namespace

void OutputWriter::send(const char* data, std::size_t size) {
  if (failed_ || size == 0) return;
  // Cleared so that an old value is not taken for this write's; if it stays 0, the message says
  // "stream error".
  errno = 0;
  out_->write(data, static_cast<std::streamsize>(size));
  if (!*out_) {
    failed_ = true;
    errno_ = errno;
    endIfReaderGone(errno_);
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
    errno = 0;
    out_->flush();
    if (!*out_) {
      failed_ = true;
      errno_ = errno;
      endIfReaderGone(errno_);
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
  // Saved first, since later calls may overwrite it; it counts only when the stream has already
  // failed.
  int failure = errno;
  if (out) {
    errno = 0;
    out.flush();
    failure = errno;
  }
  if (out) return Status::success();
  endIfReaderGone(failure);
  return writeOutputError(failure);
}

Status writeAll(std::ostream* out, std::string_view text) {
  OutputWriter w(out);
  w.write(text);
  return w.finish();
}

}  // namespace tolvane::shell
