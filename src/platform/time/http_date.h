// Dates in HTTP header fields (Retry-After, Date).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tolvane::time {

// Seconds since 1970-01-01T00:00:00Z of an HTTP date in any of the three forms a recipient
// must accept: "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT" and
// "Sun Nov  6 08:49:37 1994". The weekday is not checked against the date. Nothing when the
// text is none of these.
std::optional<std::int64_t> parseHttpDate(std::string_view text);

}  // namespace tolvane::time
