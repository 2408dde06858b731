// An exclusive advisory lock on a folder, so that only one process at a time changes the
// files in it. The folder itself is locked: nothing is created beside the files it holds.
#pragma once

#include <chrono>
#include <string>

#include "platform/base/result.h"

namespace tolvane::files {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  friend Result<FolderLock> lockFolder(const std::string&, std::chrono::milliseconds);
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Locks `folder`, waiting up to `wait` while another process holds the lock. The lock ends
// with the object or with the process, however it ends. Errors read
// "lock <folder>: <reason>"; a lock still held after the wait reads
// "lock <folder>: held by another process".
Result<FolderLock> lockFolder(const std::string& folder, std::chrono::milliseconds wait);

}  // namespace tolvane::files
