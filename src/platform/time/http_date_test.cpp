/*
 * Checks parseHttpDate with one instant written in all three forms, a few other dates, and near
 * misses that must give nothing.
 */
#include "platform/time/http_date.h"

#include <gtest/gtest.h>

namespace tolvane::time {
namespace {

// 1994-11-06T08:49:37Z
constexpr std::int64_t kExample = 784111777;

// The row with year 94 depends on the clock: it means 1994 only while 2094 is more than 50 years
// ahead. The 16 November row covers an asctime day without padding.
TEST(ParseHttpDate, AcceptsTheThreeForms) {
  const struct {
    const char* text;
    std::int64_t seconds;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", kExample},
      {"Sunday, 06-Nov-94 08:49:37 GMT", kExample},
      {"Sun Nov  6 08:49:37 1994", kExample},
      {"Sun Nov 16 08:49:37 1994", kExample + 10 * 86400},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Tue, 29 Feb 2028 23:59:59 GMT", 1835481599},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseHttpDate(c.text), c.seconds);
  }
}

// "120" is the other form Retry-After may take, a number of seconds, and is not a date.
TEST(ParseHttpDate, RefusesOtherText) {
  for (const char* text : {
           "",
           "120",
           "06 Nov 1994 08:49:37 GMT",
           "Sun, 06 Nov 1994 08:49:37 UTC",
           "Sun, 6 Nov 1994 08:49:37 GMT",
           "Sun, 06 Nov 1994 08:49:37 GMT ",
           "Sun, 31 Nov 1994 08:49:37 GMT",
           "Sun, 06 Nov 1994 24:00:00 GMT",
           "Sun, 06 Foo 1994 08:49:37 GMT",
           "Sun, 06-Nov-1994 08:49:37 GMT",
           "Sun Nov  6 08:49:37 94",
       }) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parseHttpDate(text), std::nullopt);
  }
}

}  // namespace
}  // namespace tolvane::time
