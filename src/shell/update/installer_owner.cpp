#include "shell/update/installer_owner.h"

#include "platform/base/text.h"

namespace tolvane::shell {
namespace {

// Lower-case ASCII letters and '/' for '\\': how NTFS compares the names the installer
// writes (its folder names are ASCII).
std::string folded(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    c = c == '\\' ? '/' : asciiLower(c);
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

bool inInstallerFolder(std::string_view programPath, std::string_view folder) {
  const std::string program = folded(programPath);
  const std::string dir = folded(folder);
  const auto slash = program.rfind('/');
  return !dir.empty() && slash != std::string::npos && program.substr(0, slash) == dir;
}

}  // namespace tolvane::shell
