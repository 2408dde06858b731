// Checks a downloaded release before anything on disk changes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace tolvane::shell {

// Lower-case hex SHA-256 of `bytes`.
std::string sha256Hex(std::string_view bytes);

// Refuses a download whose size differs from the server's Content-Length text.
Status checkLength(std::uint64_t received, std::string_view contentLength);

// Refuses an empty download. When the manifest lists checksums, the platform's entry must
// be present and equal the SHA-256 of `bytes` (hex digits in either case).
Status checkDownload(std::string_view bytes,
                     const std::optional<std::map<std::string, std::string>>& checksums,
                     std::string_view platform);

}  // namespace tolvane::shell
