// Swapping the running program's file for a new one through `.NAME.new` and `.NAME.old`
// companions in the same folder.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace tolvane::shell {

// The file-system steps of the swap; tests replace single steps to make them fail.
struct FileOps {
  std::function<Status(const std::string& path, std::string_view bytes)> writeExecutable;
  std::function<Status(const std::string& from, const std::string& to)> rename;
  std::function<Status(const std::string& path)> remove;
  std::function<void(const std::string& path)> hide;
};

// The operations of platform/files.
FileOps realFileOps();

// Replaces the file at `target` (absolute, normalised) with `bytes`:
// write `.NAME.new`, delete a stale `.NAME.old`, move the target to `.NAME.old`, move
// `.NAME.new` to the target, then delete `.NAME.old` (hide it where it cannot be deleted).
// When the second move fails the old program is moved back and the first failure returned.
Status replaceProgram(const std::string& target, std::string_view bytes, const FileOps& ops);

}  // namespace tolvane::shell
