/*
 * Converts between the program's UTF-8 strings and std::filesystem::path, by way of wide text on
 * Windows and with the bytes taken over unchanged elsewhere.
 */
#include "platform/files/fs_path.h"

#ifdef _WIN32
#include "platform/os/wide_text.h"
#endif

namespace tolvane::files {

#ifdef _WIN32

std::filesystem::path fsPath(std::string_view utf8) {
  return std::filesystem::path(os::widen(utf8));
}
std::string utf8Path(const std::filesystem::path& path) {
  return os::narrow(path.native());
}

#else

std::filesystem::path fsPath(std::string_view utf8) {
  return std::filesystem::path(utf8);
}
std::string utf8Path(const std::filesystem::path& path) {
  return path.string();
}

#endif

}  // namespace tolvane::files
