// Conversions from flag text to typed values. Errors read `parsing "<text>": invalid syntax`
// or `parsing "<text>": value out of range`.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/base/result.h"

namespace tolvane::cli {

// Optional sign; decimal, 0x, 0o, 0b or leading-0 octal; underscores only between digits or
// right after a base prefix.
Result<std::int32_t> parseInt32(std::string_view text);

// Optional sign, digits with an optional fraction, optional exponent. Infinity, NaN and hex
// forms are refused: no API field takes them.
Result<float> parseFloat32(std::string_view text);

// 1, t, T, TRUE, true, True, 0, f, F, FALSE, false, False.
Result<bool> parseBool(std::string_view text);

}  // namespace tolvane::cli
