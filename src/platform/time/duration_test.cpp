/*
 * Runs parseDuration over two tables, one of texts with the milliseconds they must give and one of
 * texts with the exact error message.
 */
#include "platform/time/duration.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane::time {
namespace {

using std::chrono::milliseconds;

// The longest row adds up as 3600000 + 120000 + 3000 + 4 = 3723004. The rows expecting 1 hold less
// than a millisecond and must not become zero.
TEST(ParseDuration, ReadsUnitsAndSums) {
  const struct {
    const char* text;
    long long ms;
  } cases[] = {
      {"0", 0},         {"0s", 0},         {"90s", 90000}, {"2m", 120000},
      {"1m30s", 90000}, {"1.5h", 5400000}, {"250ms", 250}, {"1h2m3s4ms", 3723004},
      {".5s", 500},     {"0.0001s", 1},    {"2.s", 2000},  {"0.0004ms", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto d = parseDuration(c.text);
    // Stops at the first refused row, since d->count() needs a value.
    ASSERT_TRUE(d) << d.error().msg;
    EXPECT_EQ(d->count(), c.ms);
  }
}

// In the "5 s" row the second space of the message belongs to the unit itself. The last row is far
// beyond any 64-bit count, so it shows that the cap works on the double.
TEST(ParseDuration, RefusesWhatIsNotADuration) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "empty duration"},
      {"90", "missing unit after 90 (use h, m, s or ms)"},
      {"1m30", "missing unit after 30 (use h, m, s or ms)"},
      {"5 s", "unknown unit  s (use h, m, s or ms)"},
      {"10sec", "unknown unit sec (use h, m, s or ms)"},
      {"-5s", "expected a number at -5s"},
      {"s", "expected a number at s"},
      {".s", "expected a number at .s"},
      {"9000h", "longer than a year"},
      {"99999999999999999999999999999999h", "longer than a year"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto d = parseDuration(c.text);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().msg, c.message);
  }
}

}  // namespace
}  // namespace tolvane::time
