// The file operations a program needs to swap its own file for a new one. Errors read
// "<op> <path>: <reason>", e.g. "rename /x/a /x/.a.old: permission denied".
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace tolvane::files {

// Creates `path` or empties it, gives it mode rwxr-xr-x, writes `bytes`, flushes them to
// disk and closes it. On a failure the partial file stays.
Status writeExecutable(const std::string& path, std::string_view bytes);

// Moves `from` to `to` in one step, replacing a file at `to`.
Status renamePath(const std::string& from, const std::string& to);

// Deletes a file or an empty folder.
Status removePath(const std::string& path);

// Sets the hidden attribute where the file system has one (Windows); elsewhere nothing.
// Failures are ignored: hiding is cosmetic.
void setHidden(const std::string& path);

}  // namespace tolvane::files
