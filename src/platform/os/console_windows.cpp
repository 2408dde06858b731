#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>

#include "platform/os/os.h"
#include "platform/os/wide_text.h"

namespace tolvane::os {
namespace {

// Length of the longest prefix of `bytes` that does not end inside a UTF-8 sequence.
std::size_t completeUtf8Prefix(const std::string& bytes) {
  std::size_t end = bytes.size();
  std::size_t back = 0;
  while (back < 3 && back < end &&
         (static_cast<unsigned char>(bytes[end - 1 - back]) & 0xC0) == 0x80) {
    ++back;
  }
  if (back == end) return end;
  const auto lead = static_cast<unsigned char>(bytes[end - 1 - back]);
  const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return need > back + 1 ? end - 1 - back : end;
}

// Shows UTF-8 on a console through WriteConsoleW, so the console's code page does not
// matter. A sequence cut between two writes waits for its remaining bytes.
class ConsoleBuf final : public std::streambuf {
 public:
  explicit ConsoleBuf(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type ch) override {
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      pending_.push_back(traits_type::to_char_type(ch));
      if (pending_.size() >= 4096) flushComplete();
    }
    return traits_type::not_eof(ch);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<std::size_t>(n));
    if (pending_.size() >= 4096) flushComplete();
    return n;
  }
  int sync() override { return flushComplete() ? 0 : -1; }

 private:
  bool flushComplete() {
    const std::size_t n = completeUtf8Prefix(pending_);
    const std::wstring text = widen(std::string_view(pending_).substr(0, n));
    pending_.erase(0, n);
    const wchar_t* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      DWORD written = 0;
      if (!WriteConsoleW(console_, p, static_cast<DWORD>(left), &written, nullptr) ||
          written == 0) {
        return false;
      }
      p += written;
      left -= written;
    }
    return true;
  }

  HANDLE console_;
  std::string pending_;
};

bool pipeReaderGone(unsigned long code) {
  return code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED;
}

// Standard output into a pipe, written with WriteFile itself. The C library words a pipe
// whose reader leaves while a write waits as EINVAL and drops the system's code (under wine
// it even takes the short write before that failure for one without an error), and only
// that code tells a reader that left from a real fault: the next WriteFile gives it.
class PipeBuf final : public std::streambuf {
 public:
  explicit PipeBuf(HANDLE pipe) : pipe_(pipe) { pending_.reserve(kBuffer); }

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    if (pending_.size() >= kBuffer && !drain()) return traits_type::eof();
    pending_.push_back(traits_type::to_char_type(ch));
    return ch;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto size = static_cast<std::size_t>(n);
    if (pending_.size() + size <= kBuffer) {
      pending_.append(s, size);
      return n;
    }
    if (!drain()) return 0;
    if (size < kBuffer) {
      pending_.append(s, size);
      return n;
    }
    return writeAll(s, size) ? n : 0;
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  static constexpr std::size_t kBuffer = std::size_t{64} << 10;

  bool drain() {
    const bool ok = writeAll(pending_.data(), pending_.size());
    pending_.clear();
    return ok;
  }

  // On failure the system's code stays for lastWriteFailure, and errno says it for messages.
  bool writeAll(const char* p, std::size_t left) {
    while (left > 0) {
      DWORD written = 0;
      const auto part = static_cast<DWORD>(std::min<std::size_t>(left, std::size_t{1} << 30));
      if (!WriteFile(pipe_, p, part, &written, nullptr)) {
        const DWORD code = GetLastError();
        errno = pipeReaderGone(code) ? EPIPE : EIO;
        SetLastError(code);
        return false;
      }
      if (written == 0) {
        errno = EIO;
        return false;
      }
      p += written;
      left -= written;
    }
    return true;
  }

  HANDLE pipe_;
  std::string pending_;
};

bool outputIsPipe() {
  return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE;
}

// A console handle, or nullptr when the stream goes to a pipe, a file or nowhere.
HANDLE consoleOf(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  DWORD mode = 0;
  if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetConsoleMode(h, &mode)) return nullptr;
  return h;
}

}  // namespace

bool standardErrorIsTerminal() {
  return consoleOf(STD_ERROR_HANDLE) != nullptr;
}

void setUpStandardStreams() {
  // Text mode would turn every "\n" into "\r\n" and stop reading input at a Ctrl-Z byte.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);

  if (const HANDLE out = consoleOf(STD_OUTPUT_HANDLE)) {
    std::cout.flush();
    std::cout.rdbuf(new ConsoleBuf(out));  // never freed: the streams flush it at exit
  } else if (outputIsPipe()) {
    std::cout.flush();
    std::cout.rdbuf(new PipeBuf(GetStdHandle(STD_OUTPUT_HANDLE)));  // likewise
  }
  if (const HANDLE err = consoleOf(STD_ERROR_HANDLE)) {
    std::cerr.flush();
    std::cerr.rdbuf(new ConsoleBuf(err));
  }
}

void beginWrite() {
  errno = 0;
  _doserrno = 0;
  SetLastError(ERROR_SUCCESS);
}

WriteFailure lastWriteFailure() {
  const DWORD code = GetLastError();  // first: a later call may change it
  const int errnoValue = errno;
  return WriteFailure{errnoValue, code != ERROR_SUCCESS ? code : _doserrno};
}

bool outputReaderGone(const WriteFailure& failure) {
  // "The pipe is being closed" when the reader leaves while a write waits, "the pipe has
  // been ended" once it is gone, "no process is on the other end of the pipe" under wine.
  return pipeReaderGone(failure.systemCode) && outputIsPipe();
}

void endForGoneReader() {
  std::_Exit(kGoneReaderStatus);
}

}  // namespace tolvane::os
