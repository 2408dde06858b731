/*
 * Converts between RFC 3339 text and a Time, which holds UTC seconds together with the offset as
 * typed. Parsing checks the shape, then the ranges, and only then computes the local seconds and
 * subtracts the offset. Formatting adds the offset back and splits the result into a day and a
 * second of the day. The calendar work is integer arithmetic in daysFromCivil and its inverse
 * civilFromDays, so the system's time zone plays no part.
 */
#include "platform/time/rfc3339.h"

#include <cstdio>

#include "platform/base/quote.h"

namespace tolvane::time {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // belong to the year before.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted first to round down: -1 gives
  // era -1 and year 399 within it.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0 here. For 6 November the month is 8, (153 * 8 + 2) / 5 gives the 245 days
  // before it, and the result is 250.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01, so that
  // 1970-01-01 comes out as 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

Civil civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days, so that the last day of a leap year is not counted
  // into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // Months 10 and 11 are January and February of the following civil year, hence the added (m <=
  // 2) below.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return Civil{static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool isLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Rounds down for times before 1970: second -1 falls on day -1, leaving second 86399, which is
// 23:59:59.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Reads `count` decimal digits at `pos`; -1 when any of them is not a digit.
int digits(std::string_view s, std::size_t pos, std::size_t count) {
  // Text that ends too early also gives -1, so callers can ask for fixed positions without
  // checking the length.
  if (pos + count > s.size()) return -1;
  int v = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

bool at(std::string_view s, std::size_t pos, char c) {
  return pos < s.size() && s[pos] == c;
}

}  // namespace

Result<Time> parseRFC3339(std::string_view text) {
  auto fail = [&](std::string_view reason) {
    return Error::plain("parsing time " + quote(text) + ": " + std::string(reason));
  };
  const std::string_view kShape = "not of the form YYYY-MM-DDThh:mm:ss[.fraction](Z|+hh:mm|-hh:mm)";

  int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
  int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
  if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 ||
      !at(text, 4, '-') || !at(text, 7, '-') || !at(text, 10, 'T') || !at(text, 13, ':') ||
      !at(text, 16, ':')) {
    return fail(kShape);
  }

  std::size_t pos = 19;
  std::int32_t nanos = 0;
  if (at(text, pos, '.')) {
    std::size_t start = ++pos;
    // ".5" gives 500000000. After the ninth digit scale is 0, so further digits are consumed but
    // add nothing.
    std::int32_t scale = 100000000;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      nanos += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return fail(kShape);
  }

  std::int32_t offset = 0;
  if (at(text, pos, 'Z')) {
    ++pos;
  } else if (at(text, pos, '+') || at(text, pos, '-')) {
    int oh = digits(text, pos + 1, 2), om = digits(text, pos + 4, 2);
    if (oh < 0 || om < 0 || !at(text, pos + 3, ':')) return fail(kShape);
    if (oh > 23 || om > 59) return fail("time zone offset out of range");
    // "-00:00" becomes 0 here and is therefore written back as Z.
    offset = (oh * 60 + om) * (text[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return fail(kShape);
  }
  if (pos != text.size()) return fail(kShape);

  // The month has to be checked before the day, because daysInMonth uses it as an array index.
  if (month < 1 || month > 12) return fail("month out of range");
  if (day < 1 || day > daysInMonth(year, month)) return fail("day out of range");
  if (hour > 23) return fail("hour out of range");
  if (minute > 59) return fail("minute out of range");
  // Unlike parseHttpDate, this refuses second 60.
  if (second > 59) return fail("second out of range");

  std::int64_t local =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) *
          kSecondsPerDay +
      hour * 3600 + minute * 60 + second;
  return Time{local - std::int64_t{offset} * 60, nanos, offset};
}

std::string formatRFC3339(const Time& t) {
  std::int64_t local = t.seconds + std::int64_t{t.offsetMinutes} * 60;
  std::int64_t days = floorDiv(local, kSecondsPerDay);
  std::int64_t secondOfDay = local - days * kSecondsPerDay;
  Civil c = civilFromDays(days);

  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d", static_cast<long long>(c.year),
                c.month, c.day, static_cast<int>(secondOfDay / 3600),
                static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60));
  std::string out = buf;

  if (t.nanoseconds != 0) {
    std::snprintf(buf, sizeof buf, ".%09d", static_cast<int>(t.nanoseconds));
    std::string fraction = buf;
    // A non-zero value keeps at least one digit, so no bare point remains: .500000000 becomes .5.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    out += fraction;
  }

  if (t.offsetMinutes == 0) {
    out += 'Z';
  } else {
    // Splitting -90 directly would give -1 and -30; the magnitude gives 01:30 behind a single
    // sign.
    int magnitude = t.offsetMinutes < 0 ? -t.offsetMinutes : t.offsetMinutes;
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", t.offsetMinutes < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    out += buf;
  }
  return out;
}

}  // namespace tolvane::time
