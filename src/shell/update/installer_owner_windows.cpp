/*
 * Looks up the installer's recorded folder in the machine registry with two reads, first for the
 * size and then for the text; a failure of either means no folder.
 */
#include <windows.h>

#include "platform/os/wide_text.h"
#include "shell/update/installer_owner.h"

namespace tolvane::shell {

std::optional<std::string> installerFolder() {
  // The 64-bit view, where the x64 package writes, whatever view the process would get.
  const std::wstring key(kInstallerKey);
  const std::wstring value(kInstallerFolderValue);
  DWORD bytes = 0;
  const DWORD flags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), value.c_str(), flags, nullptr, nullptr,
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The reported size is in bytes: 20 bytes become 11 characters, one to spare for a terminator.
  std::wstring folder(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(folder.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), value.c_str(), flags, nullptr, folder.data(),
                   &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Drops the terminator and spare characters, which would otherwise stay in the string.
  folder.resize(wcsnlen(folder.c_str(), folder.size()));
  if (folder.empty()) return std::nullopt;
  return os::narrow(folder);
}

}  // namespace tolvane::shell
