// Whether downloaded bytes are a whole program for a platform, judged from the executable
// format's headers: an HTML page, a program for another system or a download cut short is
// refused before anything on disk changes.
#pragma once

#include <string_view>

#include "platform/base/result.h"

namespace tolvane::shell {

// `platform` is a release key such as "linux/amd64". Linux programs must be ELF, Windows
// programs PE and macOS programs Mach-O (thin or universal), for the key's processor, and
// every part the headers place in the file must lie within `bytes`.
Status checkProgramFormat(std::string_view bytes, std::string_view platform);

}  // namespace tolvane::shell
