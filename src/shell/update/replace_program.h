// Putting a downloaded program in place of the running program's file.
//
// On POSIX systems a rename replaces a running program's file, so the new program is
// written to a fresh temporary file beside it and renamed over it in one step: at every
// instant the path holds either the old or the new complete program. Windows cannot
// replace a running program's file; there the old one is first moved aside to
// `.NAME.old` (`swapThroughOld`). Either way the caller holds the folder's update lock,
// and leftovers of an interrupted update (`.NAME.new*`, `.NAME.old`) are removed first.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/files/folder_lock.h"

namespace tolvane::shell {

// The file-system steps of an update; tests replace single steps to make them fail.
struct FileOps {
  std::function<Result<files::FolderLock>(const std::string& folder)> lockFolder;
  std::function<Result<std::vector<std::string>>(const std::string& folder)> list;
  // Writes `bytes` to a new file named `prefix` plus a unique ending; returns its path.
  std::function<Result<std::string>(const std::string& prefix, std::string_view bytes)> writeTemp;
  std::function<Status(const std::string& from, const std::string& to)> rename;
  std::function<Status(const std::string& path)> remove;
  std::function<void(const std::string& path)> hide;
  std::function<void(const std::string& folder)> syncFolder;
};

// The operations of platform/files; the lock waits up to 10 seconds for another update.
FileOps realFileOps();

// Locks the folder of `target` (absolute, normalised) against other updates for as long as
// the returned lock lives.
Result<files::FolderLock> lockProgramFolder(const std::string& target, const FileOps& ops);

// Replaces the file at `target` (absolute, normalised) with `bytes`. The caller holds the
// lock of `lockProgramFolder`. On a failure the program at `target` is the old one.
Status replaceProgram(const std::string& target, std::string_view bytes, const FileOps& ops);

// Moves the new program written at `newPath` into `target` the way the platform allows:
// one rename on POSIX systems, swapThroughOld on Windows (install_program_*.cpp).
Status installProgram(const std::string& newPath, const std::string& target, const FileOps& ops);

// The Windows swap of the new program written at `newPath` into `target`: move the target
// to `.NAME.old`, move `newPath` to the target, then delete `.NAME.old` (hide it where it
// cannot be deleted). When the second move fails the old program is moved back and the
// first failure returned.
Status swapThroughOld(const std::string& newPath, const std::string& target, const FileOps& ops);

}  // namespace tolvane::shell
