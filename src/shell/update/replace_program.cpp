#include "shell/update/replace_program.h"

#include <chrono>
#include <filesystem>

#include "platform/files/fs_path.h"
#include "platform/files/replace.h"

namespace tolvane::shell {
namespace {

// Paths are UTF-8 text; joined through std::filesystem so Windows separators and
// non-ASCII names come out right.
struct Names {
  std::string folder;
  std::string name;  // the program file's name
  std::string path(const std::string& entry) const {
    return files::utf8Path(files::fsPath(folder) / files::fsPath(entry));
  }
  std::string newPrefix() const { return "." + name + ".new"; }
  std::string old() const { return "." + name + ".old"; }
};

Names namesOf(const std::string& target) {
  const std::filesystem::path path = files::fsPath(target);
  return Names{files::utf8Path(path.parent_path()), files::utf8Path(path.filename())};
}

// Removes what an interrupted update may have left: `.NAME.new`, `.NAME.new<anything>`
// and `.NAME.old`. Failures are ignored; a leftover never blocks an update.
void removeLeftovers(const Names& names, const FileOps& ops) {
  auto entries = ops.list(names.folder);
  if (!entries) return;
  for (const auto& entry : *entries) {
    if (entry.starts_with(names.newPrefix()) || entry == names.old()) {
      (void)ops.remove(names.path(entry));
    }
  }
}

}  // namespace

FileOps realFileOps() {
  auto lock = [](const std::string& folder) {
    return files::lockFolder(folder, std::chrono::seconds(10));
  };
  return FileOps{lock,
                 files::listFolder,
                 files::writeTempExecutable,
                 files::renamePath,
                 files::removePath,
                 files::setHidden,
                 files::syncFolder};
}

Result<files::FolderLock> lockProgramFolder(const std::string& target, const FileOps& ops) {
  auto lock = ops.lockFolder(namesOf(target).folder);
  if (!lock) return lock.error().wrapped("another update may be running: ");
  return lock;
}

Status replaceProgram(const std::string& target, std::string_view bytes, const FileOps& ops) {
  const Names names = namesOf(target);
  removeLeftovers(names, ops);
  auto written = ops.writeTemp(names.path(names.newPrefix() + "."), bytes);
  if (!written) return written.error();
  if (Status st = installProgram(*written, target, ops); !st) {
    (void)ops.remove(*written);
    return st;
  }
  ops.syncFolder(names.folder);
  return Status::success();
}

Status swapThroughOld(const std::string& newPath, const std::string& target, const FileOps& ops) {
  const std::string oldPath = namesOf(target).path(namesOf(target).old());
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
