#include "platform/files/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tolvane::files {

namespace {

// "permission denied" rather than "Permission denied": the reason ends a longer message.
std::string reason(int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

Error failure(std::string_view op, const std::string& what, int err) {
  return Error::plain(std::string(op) + " " + what + ": " + reason(err));
}

}  // namespace

Status writeExecutable(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) return failure("open", path, errno);
  // The mode given to open() is cut by the umask and ignored for an existing file.
  if (::fchmod(fd, 0755) != 0) {
    const int err = errno;
    ::close(fd);
    return failure("chmod", path, err);
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return failure("write", path, err);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // The renames that follow must not publish a file whose bytes are still only in memory.
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return failure("sync", path, err);
  }
  if (::close(fd) != 0) return failure("close", path, errno);
  return Status::success();
}

#ifndef _WIN32

void setHidden(const std::string&) {}

#else

void setHidden(const std::string& path) {
  const DWORD attrs = GetFileAttributesA(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return;
  SetFileAttributesA(path.c_str(), attrs | FILE_ATTRIBUTE_HIDDEN);
}

#endif

Status renamePath(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return failure("rename", from + " " + to, errno);
  return Status::success();
}

Status removePath(const std::string& path) {
  if (std::remove(path.c_str()) != 0) return failure("remove", path, errno);
  return Status::success();
}

}  // namespace tolvane::files
