#include "shell/update/replace_program.h"

#include <filesystem>

#include "platform/files/replace.h"

namespace tolvane::shell {

FileOps realFileOps() {
  return FileOps{files::writeExecutable, files::renamePath, files::removePath, files::setHidden};
}

Status replaceProgram(const std::string& target, std::string_view bytes, const FileOps& ops) {
  const std::filesystem::path path(target);
  const std::string name = path.filename().string();
  const std::string newPath = (path.parent_path() / ("." + name + ".new")).string();
  const std::string oldPath = (path.parent_path() / ("." + name + ".old")).string();

  if (Status st = ops.writeExecutable(newPath, bytes); !st) return st;
  // A stale `.NAME.old` from an earlier update would block the move aside.
  (void)ops.remove(oldPath);
  if (Status st = ops.rename(target, oldPath); !st) return st;
  if (Status st = ops.rename(newPath, target); !st) {
    (void)ops.rename(oldPath, target);
    return st;
  }
  // A running program's file cannot be deleted on some systems; hidden, it waits for the
  // next update to remove it.
  if (!ops.remove(oldPath)) ops.hide(oldPath);
  return Status::success();
}

}  // namespace tolvane::shell
