// An exclusive advisory lock on a folder, so that only one process at a time changes the
// files in it. On POSIX the folder itself is locked and nothing is created beside the files
// it holds; Windows uses a hidden `.update.lock` file in it that goes away with the lock.
// Each platform implements it in its own file (folder_lock_posix.cpp,
// folder_lock_windows.cpp); the handle is a descriptor or a Windows HANDLE as an integer.
#pragma once

#include <chrono>
#include <cstdint>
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

  bool held() const { return handle_ != kNone; }

 private:
  static constexpr std::intptr_t kNone = -1;
  friend Result<FolderLock> lockFolder(const std::string&, std::chrono::milliseconds);
  explicit FolderLock(std::intptr_t handle) : handle_(handle) {}
  void release();
  std::intptr_t handle_ = kNone;
};

// Locks `folder`, waiting up to `wait` while another process holds the lock. The lock ends
// with the object or with the process, however it ends. Errors read
// "lock <folder>: <reason>"; a lock still held after the wait reads
// "lock <folder>: held by another process".
Result<FolderLock> lockFolder(const std::string& folder, std::chrono::milliseconds wait);

}  // namespace tolvane::files
