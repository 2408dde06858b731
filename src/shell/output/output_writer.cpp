#include "shell/output/output_writer.h"

#include <cerrno>
#include <cstring>

namespace tolvane::shell {

void OutputWriter::flush() {
  if (!failed_ && !buf_.empty()) {
    errno = 0;
    out_->write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    if (!*out_) {
      failed_ = true;
      errno_ = errno;
    }
  }
  buf_.clear();
}

Status OutputWriter::finish() {
  flush();
  if (!failed_) {
    errno = 0;
    out_->flush();
    if (!*out_) {
      failed_ = true;
      errno_ = errno;
    }
  }
  if (!failed_) return Status::success();
  std::string msg = "write output";
  msg += errno_ != 0 ? std::string(": ") + std::strerror(errno_) : ": stream error";
  return Error::plain(msg);
}

Status writeAll(std::ostream* out, std::string_view text) {
  OutputWriter w(out);
  w.write(text);
  return w.finish();
}

}  // namespace tolvane::shell
