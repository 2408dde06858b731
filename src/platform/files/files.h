// Whole-file reading and the existence checks the program needs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/result.h"

namespace tolvane::files {

// The whole content of a regular file (or a link to one) of at most `maxBytes`. Anything
// else is an error without opening it: a folder, a FIFO or a device (which could block or
// never end), a missing or unreadable file, or one larger than `maxBytes`.
Result<std::string> readFile(const std::string& path, std::uintmax_t maxBytes);

// Why readFile refuses a file that is there: "<path> is a folder", "<path> is not a regular
// file" or "<path> is larger than <maxBytes> bytes". None when nothing is at `path` or it
// cannot be examined, and when it may be read.
std::optional<std::string> whyNotRead(const std::string& path, std::uintmax_t maxBytes);

// True when something that is not a folder exists at `path` (symbolic links followed).
bool isFileNotFolder(const std::string& path);

// Whether the file's group or anyone else can read it: its mode lets them, and they may
// search every folder on the way to it (symbolic links resolved). False when the file cannot
// be examined; a folder that cannot be examined is taken as open.
bool readableByOthers(const std::string& path);

}  // namespace tolvane::files
