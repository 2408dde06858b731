// Whole-file reading and the existence checks the program needs.
#pragma once

#include <string>

#include "platform/base/result.h"

namespace tolvane::files {

// The file's whole content. A folder, a missing or an unreadable file is an error.
Result<std::string> readFile(const std::string& path);

// True when something that is not a folder exists at `path` (symbolic links followed).
bool isFileNotFolder(const std::string& path);

}  // namespace tolvane::files
