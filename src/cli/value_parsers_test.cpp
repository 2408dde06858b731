/*
 * Feeds each parser texts it must accept, with the expected values, and texts it must refuse, with
 * the exact error message. Both limits of the integer range are tested from inside and outside.
 */
#include "cli/value_parsers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tolvane::cli {
namespace {

// Covers the signs, each base prefix in both cases, octal by leading 0, and underscores. "0x_ff"
// has one right after the prefix, and "-0x10" shows that the sign comes before the prefix.
TEST(ParseInt32, AcceptsEveryNumberForm) {
  const struct {
    const char* text;
    std::int32_t want;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"+7", 7},
      {"-12", -12},
      {"0x10", 16},
      {"0X1f", 31},
      {"-0x10", -16},
      {"0o17", 15},
      {"0O17", 15},
      {"017", 15},
      {"0b101", 5},
      {"0B11", 3},
      {"1_000", 1000},
      {"0x_ff", 255},
      {"0_7", 7},
      {"1_2_3", 123},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"0x7fffffff", 2147483647},
  };
  for (const auto& c : cases) {
    auto r = parseInt32(c.text);
    // ASSERT leaves the test here, so value() is not called on a failed result.
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().msg;
    EXPECT_EQ(r.value(), c.want) << c.text;
  }
}

// "1e3" and "12a" fail because letters are digits only above base 10; "0x__1" because the prefix
// permits one underscore, not two.
TEST(ParseInt32, RejectsMalformedText) {
  for (const char* text : {"", "abc", "-", "+", "0x", "0b2", "08", "0o8", "1.5", "1e3", " 1", "1 ",
                           "_1", "1_", "1__0", "0x__1", "12a", "--1"}) {
    auto r = parseInt32(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().msg, "parsing " + std::string("\"") + text + "\": invalid syntax");
  }
}

TEST(ParseInt32, ReportsOutOfRange) {
  // The first three are each one past a limit, since 0x80000000 is 2147483648. The last is long
  // enough to set the overflow flag with digits still to come.
  for (const char* text : {"2147483648", "-2147483649", "0x80000000", "99999999999999999999999"}) {
    auto r = parseInt32(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().msg, "parsing \"" + std::string(text) + "\": value out of range");
  }
}

// Exact comparison works as the fractions are exact in binary. "3.4028235e38" rounds to the
// largest float, and "1e-50" is too small for a float and gives 0 rather than an error.
TEST(ParseFloat32, AcceptsDecimalAndExponentNotation) {
  const struct {
    const char* text;
    float want;
  } cases[] = {{"0", 0.0f},       {"1.5", 1.5f},
               {"-2.25", -2.25f}, {"+3", 3.0f},
               {".5", 0.5f},      {"5.", 5.0f},
               {"1e3", 1000.0f},  {"2.5E-1", 0.25f},
               {"1e+2", 100.0f},  {"3.4028235e38", std::numeric_limits<float>::max()},
               {"1e-50", 0.0f}};
  for (const auto& c : cases) {
    auto r = parseFloat32(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().msg;
    EXPECT_EQ(r.value(), c.want) << c.text;
  }
}

// strtof itself would take "inf", "NaN", "0x1p3" and the leading space; the check before it
// refuses them.
TEST(ParseFloat32, RejectsOtherForms) {
  for (const char* text :
       {"", ".", "e5", "1e", "1e+", "abc", "inf", "NaN", "0x1p3", "1_0", "1.5x", " 1"}) {
    auto r = parseFloat32(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().msg, "parsing \"" + std::string(text) + "\": invalid syntax");
  }
  // Well formed but above the largest float, so it gets the range message.
  auto big = parseFloat32("1e39");
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().msg, "parsing \"1e39\": value out of range");
}

// "tRUE" is refused because the spellings are compared exactly, not by ignoring case.
TEST(ParseBool, AcceptsExactlyTheListedSpellings) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) {
    auto r = parseBool(t);
    ASSERT_TRUE(r.ok()) << t;
    EXPECT_TRUE(r.value()) << t;
  }
  for (const char* f : {"0", "f", "F", "FALSE", "false", "False"}) {
    auto r = parseBool(f);
    ASSERT_TRUE(r.ok()) << f;
    EXPECT_FALSE(r.value()) << f;
  }
  for (const char* bad : {"", "yes", "tRUE", "2", "on"}) {
    auto r = parseBool(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.error().msg, "parsing \"" + std::string(bad) + "\": invalid syntax");
  }
}

}  // namespace
}  // namespace tolvane::cli
