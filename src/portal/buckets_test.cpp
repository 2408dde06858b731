/*
 * Checks the buckets through their labels, first for one moment and then for whole windows. Names
 * go through bucketNamed, moments through bucketOf or bucketsBetween, and the keys through
 * bucketLabel, so a mistake in any of these steps shows up as a wrong label.
 */
#include "portal/buckets.h"

#include <gtest/gtest.h>

#include "portal/values.h"

namespace tolvane::portal {
namespace {

// Dereferences without a check, so the text must be a time that epochSeconds can read.
std::int64_t at(const char* text) {
  return *epochSeconds(text);
}

TEST(Buckets, EveryBucketNamesTheMomentItHolds) {
  // A Sunday in the first quarter, late in the evening.
  const std::int64_t t = at("2026-03-29T22:15:30Z");
  struct Case {
    const char* name;
    // The label as compact JSON: calendar buckets are strings and carry their quotes, cyclic ones
    // are bare numbers.
    std::string label;
  } cases[] = {
      {"hour", "\"2026-03-29T22:00:00Z\""},
      {"day", "\"2026-03-29\""},
      {"week", "\"2026-03-23\""},  // its Monday
      {"month", "\"2026-03\""},
      {"quarter", "\"2026-Q1\""},
      {"year", "\"2026\""},
      {"hour_of_day", "22"},
      {"day_of_week", "7"},
      {"day_of_month", "29"},
      {"month_of_year", "3"},
  };
  for (const auto& c : cases) {
    auto b = bucketNamed(c.name);
    ASSERT_TRUE(b.has_value()) << c.name;
    EXPECT_EQ(json::writeCompact(bucketLabel(*b, bucketOf(*b, t))), c.label) << c.name;
  }
  EXPECT_FALSE(bucketNamed("fortnight").has_value());
  EXPECT_FALSE(bucketNamed("").has_value());
}

// The cases put their ends on awkward spots. 2026-03-01 is a Sunday, so its week is named by
// 2026-02-23, before the window opens; an end exactly on the first second of a bucket still counts
// that bucket.
TEST(Buckets, WindowsHoldEveryBucketBetweenTheirEnds) {
  struct Case {
    const char* bucket;
    const char* from;
    const char* to;
    std::vector<std::string> labels;
  } cases[] = {
      // Midnight to midnight is 25 hours, both ends included.
      {"day",
       "2026-01-30T12:00:00Z",
       "2026-02-02T00:00:00Z",
       {"\"2026-01-30\"", "\"2026-01-31\"", "\"2026-02-01\"", "\"2026-02-02\""}},
      {"quarter",
       "2025-11-15T00:00:00Z",
       "2026-04-01T00:00:00Z",
       {"\"2025-Q4\"", "\"2026-Q1\"", "\"2026-Q2\""}},
      {"month", "2025-12-31T23:59:59Z", "2026-01-01T00:00:00Z", {"\"2025-12\"", "\"2026-01\""}},
      {"week",
       "2026-03-01T00:00:00Z",
       "2026-03-09T00:00:00Z",
       {"\"2026-02-23\"", "\"2026-03-02\"", "\"2026-03-09\""}},
      // Cyclic buckets: the numbers the window passes through, in order.
      {"day_of_week", "2026-03-27T00:00:00Z", "2026-03-30T00:00:00Z", {"1", "5", "6", "7"}},
      {"month_of_year",
       "2024-01-01T00:00:00Z",
       "2030-01-01T00:00:00Z",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
  };
  for (const auto& c : cases) {
    const Bucket b = *bucketNamed(c.bucket);
    auto keys = bucketsBetween(b, at(c.from), at(c.to), 1000);
    // Stops the test here on nullopt, as the loop below dereferences the keys.
    ASSERT_TRUE(keys.has_value()) << c.bucket;
    std::vector<std::string> labels;
    for (auto k : *keys) labels.push_back(json::writeCompact(bucketLabel(b, k)));
    EXPECT_EQ(labels, c.labels) << c.bucket << " " << c.from << " " << c.to;
  }
  // 24 hours of the day plus the one that starts at the closing midnight.
  auto hours =
      bucketsBetween(Bucket::kHour, at("2026-03-01T00:00:00Z"), at("2026-03-02T00:00:00Z"), 1000);
  ASSERT_TRUE(hours.has_value());
  EXPECT_EQ(hours->size(), 25u);
  // 26 years hold over 227,000 hours, far above the limit of 1000, so the answer is nullopt
  // instead of a shortened list.
  EXPECT_FALSE(
      bucketsBetween(Bucket::kHour, at("2000-01-01T00:00:00Z"), at("2026-01-01T00:00:00Z"), 1000)
          .has_value());
}

}  // namespace
}  // namespace tolvane::portal
