/*
 * Parses an HTTP date by skipping the weekday and trying the three layouts in turn. Each layout
 * reads from its own copy of the Reader, so what a failed attempt consumed does not affect the
 * next. They share one Fields, which is sound because a layout that succeeds has set all six
 * values. Layouts check only the shape; parseHttpDate checks the ranges and the calendar
 * afterwards.
 */
#include "platform/time/http_date.h"

#include <array>
#include <chrono>

namespace tolvane::time {

namespace {

// A cursor over the text that reads the few token kinds the three forms are made of.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  // Moves the cursor only on a full match. That lets month() try one name after another and
  // asctime() skip an optional space.
  bool literal(std::string_view word) {
    if (s_.substr(0, word.size()) != word) return false;
    s_.remove_prefix(word.size());
    return true;
  }
  // Exactly `count` digits (`count` 0: one or two).
  std::optional<int> number(std::size_t count) {
    std::size_t n = 0;
    int value = 0;
    const std::size_t limit = count == 0 ? 2 : count;
    while (n < limit && n < s_.size() && s_[n] >= '0' && s_[n] <= '9') {
      value = value * 10 + (s_[n] - '0');
      ++n;
    }
    // Surplus digits are left for the next token to trip over: in "06-Nov-1994" a two-digit year
    // takes 19, and the space expected next meets a 9.
    if (n == 0 || (count != 0 && n != count)) return std::nullopt;
    s_.remove_prefix(n);
    return value;
  }
  std::optional<int> month() {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (std::size_t m = 0; m < kMonths.size(); ++m) {
      if (literal(kMonths[m])) return static_cast<int>(m) + 1;
    }
    return std::nullopt;
  }
  // A weekday name, short or long; only its letters are checked.
  bool weekday() {
    std::size_t n = 0;
    while (n < s_.size() && ((s_[n] >= 'A' && s_[n] <= 'Z') || (s_[n] >= 'a' && s_[n] <= 'z'))) {
      ++n;
    }
    if (n < 3) return false;
    s_.remove_prefix(n);
    return true;
  }
  bool done() const { return s_.empty(); }

 private:
  std::string_view s_;
};

struct Fields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Two digits are required in each place; ranges are left to parseHttpDate.
bool clock(Reader& r, Fields& f) {
  auto h = r.number(2);
  if (!h || !r.literal(":")) return false;
  auto m = r.number(2);
  if (!m || !r.literal(":")) return false;
  auto s = r.number(2);
  if (!s) return false;
  f.hour = *h;
  f.minute = *m;
  f.second = *s;
  return true;
}

// "06 Nov 1994 08:49:37 GMT" after "Sun, "
bool imfFixdate(Reader r, Fields& f) {
  auto d = r.number(2);
  if (!d || !r.literal(" ")) return false;
  auto mo = r.month();
  if (!mo || !r.literal(" ")) return false;
  auto y = r.number(4);
  if (!y || !r.literal(" ") || !clock(r, f) || !r.literal(" GMT") || !r.done()) return false;
  f.year = *y;
  f.month = *mo;
  f.day = *d;
  return true;
}

// "06-Nov-94 08:49:37 GMT" after "Sunday, "; a two-digit year more than 50 years ahead is
// taken to be in the past century.
bool rfc850(Reader r, Fields& f, int currentYear) {
  auto d = r.number(2);
  if (!d || !r.literal("-")) return false;
  auto mo = r.month();
  if (!mo || !r.literal("-")) return false;
  auto yy = r.number(2);
  if (!yy || !r.literal(" ") || !clock(r, f) || !r.literal(" GMT") || !r.done()) return false;
  // If the current year is 2026, 94 first becomes 2094, which is past 2076 and so drops to 1994,
  // while 30 stays 2030.
  int year = currentYear / 100 * 100 + *yy;
  if (year > currentYear + 50) year -= 100;
  f.year = year;
  f.month = *mo;
  f.day = *d;
  return true;
}

// "Nov  6 08:49:37 1994" after "Sun "
bool asctime(Reader r, Fields& f) {
  auto mo = r.month();
  if (!mo || !r.literal(" ")) return false;
  // The result is ignored because a two-digit day has no padding: "Nov 16" holds a single space.
  r.literal(" ");  // a one-digit day is padded with a space
  auto d = r.number(0);
  if (!d || !r.literal(" ") || !clock(r, f) || !r.literal(" ")) return false;
  auto y = r.number(4);
  if (!y || !r.done()) return false;
  f.year = *y;
  f.month = *mo;
  f.day = *d;
  return true;
}

int currentYear() {
  using namespace std::chrono;
  return static_cast<int>(year_month_day(floor<days>(system_clock::now())).year());
}

}  // namespace

std::optional<std::int64_t> parseHttpDate(std::string_view text) {
  Reader r(text);
  if (!r.weekday()) return std::nullopt;
  Fields f;
  Reader afterComma = r;
  Reader afterSpace = r;
  // A dashed date fails imfFixdate at the first space it expects and goes on to rfc850. The
  // current year is looked up only then.
  const bool parsed = (afterComma.literal(", ") &&
                       (imfFixdate(afterComma, f) || rfc850(afterComma, f, currentYear()))) ||
                      (afterSpace.literal(" ") && asctime(afterSpace, f));
  // Second 60 is accepted for leap seconds and carries over in the sum below, so 23:59:60 equals
  // 00:00:00 of the next day.
  if (!parsed || f.hour > 23 || f.minute > 59 || f.second > 60) return std::nullopt;
  using namespace std::chrono;
  const year_month_day date{year{f.year}, month{static_cast<unsigned>(f.month)},
                            day{static_cast<unsigned>(f.day)}};
  // Without this check sys_days would roll 31 November over into 1 December.
  if (!date.ok()) return std::nullopt;
  const std::int64_t days = sys_days(date).time_since_epoch().count();
  // For 6 November 1994, 08:49:37 this is 9075 * 86400 + 31777 = 784111777.
  return days * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

}  // namespace tolvane::time
