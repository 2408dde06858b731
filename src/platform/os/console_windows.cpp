#include <fcntl.h>
#include <io.h>
#include <windows.h>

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
  }
  if (const HANDLE err = consoleOf(STD_ERROR_HANDLE)) {
    std::cerr.flush();
    std::cerr.rdbuf(new ConsoleBuf(err));
  }
}

bool outputReaderGone(int errnoValue) {
  if (errnoValue == EPIPE) return true;
  // The C library words a pipe whose reader has closed as EINVAL; the system's own code,
  // kept beside errno, tells it from a real bad argument ("the pipe is being closed" on
  // Windows, "no process is on the other end of the pipe" under wine).
  if (errnoValue != EINVAL) return false;
  const unsigned long code = _doserrno;
  return code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED;
}

void endForGoneReader() {
  std::_Exit(kGoneReaderStatus);
}

}  // namespace tolvane::os
