#include "shell/update/replace_program.h"

#include <filesystem>

#include "platform/files/fs_path.h"
#include "platform/files/replace.h"

namespace tolvane::shell {

FileOps realFileOps() {
  return FileOps{files::writeExecutable, files::renamePath, files::removePath, files::setHidden};
}

Status replaceProgram(const std::string& target, std::string_view bytes, const FileOps& ops) {
  const std::filesystem::path path = files::fsPath(target);
  const std::string name = files::utf8Path(path.filename());
  const auto companion = [&](const std::string& suffix) {
    return files::utf8Path(path.parent_path() / files::fsPath("." + name + suffix));
  };
  const std::string newPath = companion(".new");
  const std::string oldPath = companion(".old");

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
