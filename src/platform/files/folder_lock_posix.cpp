/*
 * Locks a folder with flock on a descriptor of the folder itself, trying again every 50 ms until
 * the deadline. The FolderLock owns that descriptor, and closing it is what gives the lock up.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/files/errno_text.h"
#include "platform/files/folder_lock.h"

namespace tolvane::files {

void FolderLock::release() {
  // Closing the last descriptor releases the lock.
  if (handle_ != kNone) ::close(static_cast<int>(handle_));
  handle_ = kNone;
}

Result<FolderLock> lockFolder(const std::string& folder, std::chrono::milliseconds wait) {
  auto failure = [&](std::string reason) { return Error::plain("lock " + folder + ": " + reason); };
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure(errnoText(errno));
  // Owned from here on, so the error returns below close the descriptor too.
  FolderLock lock(fd);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return failure(errnoText(errno));
    // Checked after a failed attempt, so a wait of 0 still tries once.
    if (std::chrono::steady_clock::now() >= deadline) {
      return failure("held by another process");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return lock;
}

}  // namespace tolvane::files
