// The file operations a program needs to swap its own file for a new one. Errors read
// "<op> <path>: <reason>", e.g. "rename /x/a /x/.a.old: permission denied".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace tolvane::files {

// Creates `path` or empties it, gives it mode rwxr-xr-x, writes `bytes`, flushes them to
// disk and closes it. On a failure the partial file stays.
Status writeExecutable(const std::string& path, std::string_view bytes);

// Creates a file no other process has, named `prefix` plus six random characters (`prefix`
// holds the folder), with mode rwxr-xr-x; writes `bytes`, flushes them to disk, closes it
// and returns its path. On a failure the file is removed again.
Result<std::string> writeTempExecutable(const std::string& prefix, std::string_view bytes);

// Moves `from` to `to` in one step, replacing a file at `to`.
Status renamePath(const std::string& from, const std::string& to);

// Deletes a file or an empty folder.
Status removePath(const std::string& path);

// Names of the entries of `folder`, without "." and "..", in no particular order.
Result<std::vector<std::string>> listFolder(const std::string& folder);

// Flushes the folder's entries to disk so a rename in it survives a power cut. Failures
// are ignored: some file systems cannot sync a folder, and the rename has happened anyway.
void syncFolder(const std::string& folder);

// Sets the hidden attribute where the file system has one (Windows); elsewhere nothing.
// Failures are ignored: hiding is cosmetic.
void setHidden(const std::string& path);

}  // namespace tolvane::files
