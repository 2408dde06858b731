/*
 * Answers the program's questions about its surroundings through POSIX calls and the /proc file
 * system: environment, home folder, own path, arguments and terminal. Failures come back as an
 * empty optional or an Error.
 */
#include "platform/os/os.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tolvane::os {

std::optional<std::string> getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

namespace {

std::optional<std::string> passwordHome() {
  // sysconf gives -1 when the system sets no limit, and 16384 bytes are used then.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, so both
  // are checked. The strings of entry lie in buf, hence the copy on return.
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

Result<std::string> executablePath() {
  std::error_code ec;
  const auto target = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Error::plain("cannot determine the program's own path: " + ec.message());
  return target.lexically_normal().string();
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

}  // namespace tolvane::os
