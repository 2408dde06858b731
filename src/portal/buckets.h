// Time buckets of aggregates, in UTC: calendar buckets are named by their first moment
// (an hour, a day, the Monday of an ISO week, a month, a quarter, a year); cyclic buckets
// by their number (hour of day 0-23, day of week 1 Monday to 7 Sunday, day of month, month
// of year).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/json/json.h"

namespace tolvane::portal {

enum class Bucket {
  kHour,
  kDay,
  kWeek,
  kMonth,
  kQuarter,
  kYear,
  kHourOfDay,
  kDayOfWeek,
  kDayOfMonth,
  kMonthOfYear
};

std::optional<Bucket> bucketNamed(std::string_view name);

// The bucket holding a moment: its first second for a calendar bucket, its number for a
// cyclic one.
std::int64_t bucketOf(Bucket b, std::int64_t seconds);

// How a bucket is shown: "2026-03-01T13:00:00Z", "2026-03-01", "2026-03", "2026-Q1",
// "2026", or the number.
json::Value bucketLabel(Bucket b, std::int64_t key);

// Every bucket that a moment in [from, to] falls in, in order; nothing when there would be
// more than `limit` of them.
std::optional<std::vector<std::int64_t>> bucketsBetween(Bucket b, std::int64_t from,
                                                        std::int64_t to, std::size_t limit);

}  // namespace tolvane::portal
