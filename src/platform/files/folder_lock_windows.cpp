#include <windows.h>

#include <thread>

#include "platform/files/folder_lock.h"
#include "platform/os/wide_text.h"

namespace tolvane::files {

// A folder cannot be locked against another process's open on Windows without blocking
// the renames inside it, so the lock is a file in the folder opened with no sharing at all:
// a second open fails until the first handle closes, with the process at the latest, and the
// system deletes the file then.
constexpr wchar_t kLockName[] = L"\\.update.lock";

void FolderLock::release() {
  if (handle_ != kNone) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = kNone;
}

Result<FolderLock> lockFolder(const std::string& folder, std::chrono::milliseconds wait) {
  auto failure = [&](std::string reason) { return Error::plain("lock " + folder + ": " + reason); };
  const std::wstring path = os::widen(folder) + kLockName;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) return FolderLock(reinterpret_cast<std::intptr_t>(file));
    const DWORD err = GetLastError();
    if (err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED) {
      return failure("error " + std::to_string(err));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // Access is also denied while the last holder's file is being deleted: retried above.
      return failure(err == ERROR_ACCESS_DENIED ? "access is denied" : "held by another process");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace tolvane::files
