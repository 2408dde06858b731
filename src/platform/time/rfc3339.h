// Points in time as the command line and the wire write them: RFC 3339 with the offset
// the user typed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace tolvane::time {

struct Time {
  std::int64_t seconds = 0;        // since 1970-01-01T00:00:00Z
  std::int32_t nanoseconds = 0;    // 0 to 999999999
  std::int32_t offsetMinutes = 0;  // east of UTC, as given (+01:00 is 60)
  bool operator==(const Time&) const = default;
};

// Strict form: YYYY-MM-DD, upper-case 'T', hh:mm:ss, optional '.' and digits (beyond nine
// are cut), then 'Z' or a sign, hh ':' mm. Every field is range-checked (the day against
// its month and leap years). Errors read `parsing time "<text>": <reason>`.
Result<Time> parseRFC3339(std::string_view text);

// The wall time in the value's own offset; the fraction only when non-zero and without
// trailing zeros; 'Z' for a zero offset, otherwise +hh:mm or -hh:mm.
std::string formatRFC3339(const Time& t);

}  // namespace tolvane::time
