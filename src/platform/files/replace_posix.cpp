/*
 * Implements the file replacement steps with POSIX calls. Both writers open a descriptor in their
 * own way and hand it to fillExecutable, which sets the mode, writes, syncs and closes it,
 * whatever the outcome. Failures carry the operation, the path and the errno text, except in
 * syncFolder, which drops them.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/files/errno_text.h"
#include "platform/files/replace.h"

namespace tolvane::files {

namespace {

Error failure(std::string_view op, const std::string& what, int err) {
  return Error::plain(std::string(op) + " " + what + ": " + errnoText(err));
}

// Gives the open file `fd` mode rwxr-xr-x, writes `bytes`, flushes them and closes `fd`.
Status fillExecutable(int fd, const std::string& path, std::string_view bytes) {
  // The mode given to open() is cut by the umask and ignored for an existing file.
  if (::fchmod(fd, 0755) != 0) {
    // Saved first, because close() may overwrite errno.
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
    // write() may take fewer bytes than offered: if 4096 of 5000 are written, the loop goes on
    // with the remaining 904.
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

}  // namespace

// An existing file loses its content at the open, before any new byte is written.
Status writeExecutable(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) return failure("open", path, errno);
  return fillExecutable(fd, path, bytes);
}

Result<std::string> writeTempExecutable(const std::string& prefix, std::string_view bytes) {
  const std::string pattern = prefix + "XXXXXX";
  // mkostemp writes the chosen name over the X's in `path`, so `pattern` keeps them for the error
  // message.
  std::string path = pattern;
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return failure("create", pattern, errno);
  // The descriptor is already closed when this fails, so only the file is left to remove.
  if (Status st = fillExecutable(fd, path, bytes); !st) {
    ::unlink(path.c_str());
    return st.error();
  }
  return path;
}

Result<std::vector<std::string>> listFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return failure("list", folder, errno);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    // readdir returns null both at the end and on an error; only an errno cleared before each call
    // tells them apart.
    errno = 0;
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) return failure("list", folder, err);
  return names;
}

void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

void setHidden(const std::string&) {}

Status renamePath(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return failure("rename", from + " " + to, errno);
  return Status::success();
}

Status removePath(const std::string& path) {
  // std::remove deletes files and empty folders alike, and fails on a folder with entries.
  if (std::remove(path.c_str()) != 0) return failure("remove", path, errno);
  return Status::success();
}

}  // namespace tolvane::files
