#include <filesystem>
#include <system_error>

#include "platform/files/files.h"
#include "platform/files/fs_path.h"

namespace tolvane::files {

bool readableByOthers(const std::string& path) {
  using std::filesystem::perms;
  const auto has = [](perms mode, perms bits) { return (mode & bits) != perms::none; };
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::weakly_canonical(fsPath(path), ec);
  if (ec) return false;
  const auto mode = std::filesystem::status(real, ec).permissions();
  if (ec) return false;
  bool group = has(mode, perms::group_read);
  bool others = has(mode, perms::others_read);
  // A home folder of mode 0700 keeps a 0644 file private.
  for (auto dir = real.parent_path(); group || others; dir = dir.parent_path()) {
    const auto folder = std::filesystem::status(dir, ec).permissions();
    if (!ec) {
      // The file's group need not own the folder: what others may do, its members may too.
      group = group && has(folder, perms::group_exec | perms::others_exec);
      others = others && has(folder, perms::others_exec);
    }
    if (dir == dir.parent_path()) break;
  }
  return group || others;
}

}  // namespace tolvane::files
