// Whether the program's file was put in place by the Windows installer, so that `update`
// leaves it to the installer (or winget) instead of replacing a file Windows Installer owns.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::shell {

// The machine registry value the installer writes with the program and removes with it
// (packaging/windows/tolvane-cli.wxs): the folder it installed into.
inline constexpr std::wstring_view kInstallerKey = L"Software\\Tolvane\\tolvane-cli";
inline constexpr std::wstring_view kInstallerFolderValue = L"InstallFolder";

// The folder the installer recorded, or none: never on systems other than Windows, nor when
// the program was not installed (or was uninstalled) there.
std::optional<std::string> installerFolder();

// True when `programPath`'s file lies directly in `folder`. Windows paths: case and the
// separator ('\\' or '/') do not matter, nor a separator at the end of `folder`.
bool inInstallerFolder(std::string_view programPath, std::string_view folder);

}  // namespace tolvane::shell
