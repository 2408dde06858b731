// The most bytes the program keeps in memory for what a server sends: one answer body, and
// the combined list of `--all`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace tolvane::http {

inline constexpr std::string_view kMaxBodyBytesVariable = "TOLVANE_MAX_BODY_BYTES";
inline constexpr std::uint64_t kDefaultMaxBodyBytes = std::uint64_t{1} << 30;  // 1 GiB

// The value of $TOLVANE_MAX_BODY_BYTES as the caller read it: when set and not empty, a
// positive whole number of bytes; else kDefaultMaxBodyBytes. Any other value is an error
// naming the variable.
Result<std::uint64_t> maxBodyBytesSetting(const std::optional<std::string>& value);

}  // namespace tolvane::http
