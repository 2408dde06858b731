/*
 * Converts between UTF-8 and the wide strings that Windows paths hold natively, avoiding the ANSI
 * code page.
 */
#include "platform/files/fs_path.h"
#include "platform/os/wide_text.h"

namespace tolvane::files {

std::filesystem::path fsPath(std::string_view utf8) {
  return std::filesystem::path(os::widen(utf8));
}
std::string utf8Path(const std::filesystem::path& path) {
  return os::narrow(path.native());
}

}  // namespace tolvane::files
