/*
 * Checks the text written for doubles and 32-bit floats, around the bounds where the exponent form
 * starts and at the extremes of each type. Non-finite values are expected to become null for a
 * double but an error for a float. The last test compares requoting a literal with reading and
 * formatting it, so it needs no expected strings of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/json/json.h"
#include "platform/json/scan.h"

namespace tolvane::json {
namespace {

// 1e-6 and 9.99e-7 sit on either side of the lower bound, 999999999999999900000 and 1e21 on either
// side of the upper. 12345678901234567890 needs only 17 digits to read back, so the last three
// places are filled with zeros.
TEST(JsonNumber, ShortestFormWithPlainAndExponentRanges) {
  const std::pair<double, std::string> cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {100.0, "100"},
      {1e20, "100000000000000000000"},
      {12345678901234567890.0, "12345678901234567000"},
      {999999999999999900000.0, "999999999999999900000"},
      {1e21, "1e+21"},
      {-1.5e21, "-1.5e+21"},
      {1e300, "1e+300"},
      {1e-6, "0.000001"},
      {1.25e-6, "0.00000125"},
      {9.99e-7, "9.99e-7"},
      {1e-7, "1e-7"},
      {1.5e-10, "1.5e-10"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {0.30000000000000004, "0.30000000000000004"},
      {std::nan(""), "null"},
  };
  // Comparing texts rather than numbers lets the table tell -0 from 0 and include NaN, which
  // equals nothing, itself included.
  for (const auto& [v, want] : cases) EXPECT_EQ(formatNumber(v), want) << want;
}

TEST(JsonNumber, Float32ShortestForm) {
  const std::pair<float, std::string> cases[] = {
      {12.5f, "12.5"},
      {0.1f, "0.1"},
      {3.0f, "3"},
      {-0.0f, "-0"},
      {1e-7f, "1e-7"},
      {1e-6f, "0.000001"},
      {1e21f, "1e+21"},
      {16777216.0f, "16777216"},
      {1e20f, "100000000000000000000"},
      {3.4028235e38f, "3.4028235e+38"},
  };
  for (const auto& [v, want] : cases) {
    auto got = formatFloat32(v);
    // This has to be an ASSERT, since the next line dereferences the result.
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, want);
  }
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    auto got = formatFloat32(bad);
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error().msg.find("unsupported value"), std::string::npos);
  }
}

// A wrong shortcut would show up on literals such as "1.50", which must lose its zero, and
// "9007199254740993", which is 2^53 + 1 and rounds to 9007199254740992 as a double.
TEST(JsonNumber, RequotedLiteralsEqualFormattedValues) {
  // The copy shortcut for literals already in shortest form must agree with formatting.
  const char* literals[] = {
      "0",
      "-0",
      "7",
      "-12",
      "123456789012345",
      "1234567890123456",
      "12345678901234567890",
      "1.5",
      "1.50",
      "-0.25",
      "0.000001",
      "0.0000001",
      "0.00000123",
      "0.1000",
      "3.14159265358979",
      "3.141592653589793",
      "0.30000000000000004",
      "1e2",
      "1E-7",
      "-0.0",
      "100.0",
      "0.0",
      "99999999999999999999999",
      "1.0000000000000002",
      "9007199254740993",
      "0.123456789012345",
      "123456789.123456",
      "5e-324",
      "2.5e-324",
      "1e-400",
  };
  for (const char* lit : literals) {
    std::string got;
    requoteNumber(lit, got);
    // Naming the literal in the failure message shows which entry of the loop disagreed.
    EXPECT_EQ(got, formatNumber(numberValue(lit))) << lit;
  }
}

}  // namespace
}  // namespace tolvane::json
