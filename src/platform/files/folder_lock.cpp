#include "platform/files/folder_lock.h"

#include <utility>

namespace tolvane::files {

// Ownership of the handle is the same everywhere; release() and lockFolder() are the
// platform's own.
FolderLock::~FolderLock() {
  release();
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, kNone);
  }
  return *this;
}

}  // namespace tolvane::files
