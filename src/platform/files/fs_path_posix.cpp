/*
 * Passes path bytes through unchanged, since POSIX paths need no conversion.
 */
#include "platform/files/fs_path.h"

namespace tolvane::files {

std::filesystem::path fsPath(std::string_view utf8) {
  return std::filesystem::path(utf8);
}
std::string utf8Path(const std::filesystem::path& path) {
  return path.string();
}

}  // namespace tolvane::files
