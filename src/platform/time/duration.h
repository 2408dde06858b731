// Durations as users write them in settings: "90s", "2m", "1m30s", "1.5h", "250ms".
#pragma once

#include <chrono>
#include <string_view>

#include "platform/base/result.h"

namespace tolvane::time {

// One or more numbers, each with a unit (h, m, s, ms), summed; "0" alone means zero. A
// non-zero total shorter than a millisecond counts as one millisecond, so it never reads as
// zero. Errors say what is wrong with the text, without repeating it.
Result<std::chrono::milliseconds> parseDuration(std::string_view text);

}  // namespace tolvane::time
