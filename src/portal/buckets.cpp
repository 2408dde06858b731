/*
 * Turns Unix seconds into UTC bucket keys, keys into JSON labels, and a window into its list of
 * keys. For calendar buckets bucketOf goes from seconds to a day number to a civil date and back
 * to the first second. bucketsBetween starts from that key and walks on with nextStart, so the two
 * must agree on where a bucket begins. Nothing is remembered between calls.
 */
#include "portal/buckets.h"

#include <cstdio>
#include <set>

namespace tolvane::portal {
namespace {

constexpr std::int64_t kDay = 86400;

struct Civil {
  std::int64_t year;
  int month;  // 1-12
  int day;    // 1-31
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  // Years are counted from March, so a leap day is the last day of its year and cannot shift the
  // months after it.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // With March as month 0, one formula gives the days before a month: for 1 April it is (153 * 1 +
  // 2) / 5 = 31.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 era is 4 and doe is 135080, and 4 * 146097 + 135080 - 719468 gives day 0.
  return era * 146097 + doe - 719468;
}

Civil civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing. The last term keeps day 146096, the end of an era, in
  // year 399 rather than 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return Civil{yoe + era * 400 + (m <= 2), m, d};
}

// C++ division rounds toward zero, which would put moments before 1970 one bucket too late: second
// -1 belongs to day -1, not day 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Monday = 1 ... Sunday = 7; 1970-01-01 was a Thursday.
int isoWeekday(std::int64_t days) {
  return static_cast<int>(((days % 7) + 7 + 3) % 7) + 1;
}

// `start` must be the first second of a bucket, as bucketOf returns it. Hours, days and weeks have
// a fixed length in UTC; months, quarters and years vary and go through the calendar.
std::int64_t nextStart(Bucket b, std::int64_t start) {
  const Civil c = civilFromDays(floorDiv(start, kDay));
  switch (b) {
    case Bucket::kHour:
      return start + 3600;
    case Bucket::kDay:
      return start + kDay;
    case Bucket::kWeek:
      return start + 7 * kDay;
    case Bucket::kMonth:
      return daysFromCivil(c.year + (c.month == 12), c.month % 12 + 1, 1) * kDay;
    case Bucket::kQuarter:
      // October gives (10 + 2) % 12 + 1 = 1 in the next year; January gives 4 in the same one.
      return daysFromCivil(c.year + (c.month >= 10), (c.month + 2) % 12 + 1, 1) * kDay;
    case Bucket::kYear:
      return daysFromCivil(c.year + 1, 1, 1) * kDay;
    default:
      return start + kDay;
  }
}

}  // namespace

std::optional<Bucket> bucketNamed(std::string_view name) {
  static const std::pair<std::string_view, Bucket> names[] = {
      {"hour", Bucket::kHour},
      {"day", Bucket::kDay},
      {"week", Bucket::kWeek},
      {"month", Bucket::kMonth},
      {"quarter", Bucket::kQuarter},
      {"year", Bucket::kYear},
      {"hour_of_day", Bucket::kHourOfDay},
      {"day_of_week", Bucket::kDayOfWeek},
      {"day_of_month", Bucket::kDayOfMonth},
      {"month_of_year", Bucket::kMonthOfYear},
  };
  for (const auto& [n, b] : names)
    if (n == name) return b;
  return std::nullopt;
}

std::int64_t bucketOf(Bucket b, std::int64_t seconds) {
  const std::int64_t days = floorDiv(seconds, kDay);
  const Civil c = civilFromDays(days);
  switch (b) {
    case Bucket::kHour:
      return floorDiv(seconds, 3600) * 3600;
    case Bucket::kDay:
      return days * kDay;
    case Bucket::kWeek:
      return (days - (isoWeekday(days) - 1)) * kDay;
    case Bucket::kMonth:
      return daysFromCivil(c.year, c.month, 1) * kDay;
    case Bucket::kQuarter:
      return daysFromCivil(c.year, (c.month - 1) / 3 * 3 + 1, 1) * kDay;
    case Bucket::kYear:
      return daysFromCivil(c.year, 1, 1) * kDay;
    case Bucket::kHourOfDay:
      // Counted from the floored midnight, so it stays within 0 to 23 before 1970 too: second -1
      // gives 86399 / 3600 = 23.
      return floorDiv(seconds - days * kDay, 3600);
    case Bucket::kDayOfWeek:
      return isoWeekday(days);
    case Bucket::kDayOfMonth:
      return c.day;
    case Bucket::kMonthOfYear:
      return c.month;
  }
  return 0;
}

json::Value bucketLabel(Bucket b, std::int64_t key) {
  char buf[40];
  const Civil c = civilFromDays(floorDiv(key, kDay));
  const auto y = static_cast<long long>(c.year);
  switch (b) {
    case Bucket::kHour:
      std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:00:00Z", y, c.month, c.day,
                    static_cast<int>(floorDiv(key - floorDiv(key, kDay) * kDay, 3600)));
      return std::string(buf);
    case Bucket::kDay:
    case Bucket::kWeek:
      std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", y, c.month, c.day);
      return std::string(buf);
    case Bucket::kMonth:
      std::snprintf(buf, sizeof buf, "%04lld-%02d", y, c.month);
      return std::string(buf);
    case Bucket::kQuarter:
      std::snprintf(buf, sizeof buf, "%04lld-Q%d", y, (c.month - 1) / 3 + 1);
      return std::string(buf);
    case Bucket::kYear:
      std::snprintf(buf, sizeof buf, "%04lld", y);
      return std::string(buf);
    default:
      return static_cast<double>(key);
  }
}

std::optional<std::vector<std::int64_t>> bucketsBetween(Bucket b, std::int64_t from,
                                                        std::int64_t to, std::size_t limit) {
  std::vector<std::int64_t> out;
  // An empty list, not nullopt, which stands for too many buckets.
  if (from > to) return out;
  switch (b) {
    case Bucket::kHourOfDay:
    case Bucket::kDayOfWeek:
    case Bucket::kDayOfMonth:
    case Bucket::kMonthOfYear: {
      // Walk the window until every number of the cycle has been seen.
      const std::int64_t step = b == Bucket::kHourOfDay ? 3600 : kDay;
      const std::size_t cycle = b == Bucket::kHourOfDay    ? 24
                                : b == Bucket::kDayOfWeek  ? 7
                                : b == Bucket::kDayOfMonth ? 31
                                                           : 12;
      std::set<std::int64_t> seen;
      // Aligned to the hour or day, so a window from 22:00 to 01:00 still visits the second day;
      // whole-day steps from 22:00 would jump past it.
      const std::int64_t first = floorDiv(from, step) * step;
      for (std::int64_t t = first; t <= to && seen.size() < cycle; t += step) {
        seen.insert(bucketOf(b, t < from ? from : t));
      }
      return std::vector<std::int64_t>(seen.begin(), seen.end());
    }
    default:
      for (std::int64_t t = bucketOf(b, from); t <= to; t = nextStart(b, t)) {
        // Checked before adding, so exactly `limit` keys still pass and a huge window stops early.
        if (out.size() >= limit) return std::nullopt;
        out.push_back(t);
      }
      return out;
  }
}

}  // namespace tolvane::portal
