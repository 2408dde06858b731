#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/os/os.h"

namespace tolvane::os {

std::optional<std::string> getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

namespace {

std::optional<std::string> passwordHome() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

}  // namespace

Result<std::string> homeDir() {
  if (auto home = getEnv("HOME"); home && !home->empty()) return *home;
  if (auto home = passwordHome()) return *home;
  return Error::plain("$HOME is not defined");
}

void openMissingStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor: this one, as those below it are open.
    const int opened = ::open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

Result<std::string> executablePath() {
  std::error_code ec;
  std::string target = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) return Error::plain("cannot determine the program's own path: " + ec.message());
  // Once the program's file has been replaced (by an update), the link names the old file
  // with " (deleted)" appended. The path itself is still where the program lives; only a
  // file that really has such a name and is the running program keeps the suffix.
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.ends_with(kDeleted)) {
    struct stat running {};
    struct stat named {};
    const bool reallyNamed = ::stat("/proc/self/exe", &running) == 0 &&
                             ::stat(target.c_str(), &named) == 0 &&
                             running.st_dev == named.st_dev && running.st_ino == named.st_ino;
    if (!reallyNamed) target.resize(target.size() - kDeleted.size());
  }
  return std::filesystem::path(target).lexically_normal().string();
}

Result<std::string> parentProcessName() {
  return Error::plain("the parent process is only looked up on Windows");
}

std::vector<std::string> commandLine(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void setUpStandardStreams() {}

bool standardErrorIsTerminal() {
  return ::isatty(2) != 0;
}

void beginWrite() {
  errno = 0;
}

WriteFailure lastWriteFailure() {
  return WriteFailure{errno, 0};
}

bool outputReaderGone(const WriteFailure&) {
  return false;
}

void endForGoneReader() {
  std::_Exit(kGoneReaderStatus);
}

}  // namespace tolvane::os
