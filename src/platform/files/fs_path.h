// Paths are UTF-8 text inside the program. These convert at the std::filesystem edge, where
// on Windows a narrow path would otherwise be read in the ANSI code page.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tolvane::files {

std::filesystem::path fsPath(std::string_view utf8);
std::string utf8Path(const std::filesystem::path& path);

}  // namespace tolvane::files
