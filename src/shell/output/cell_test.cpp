/*
 * Checks the cell text of JSON values and holds the two ways of making it to the same result. A
 * table of fixed cases goes through both the parsed value and the raw text. Random and hand-picked
 * number literals then compare the raw path, which may work from digits alone, with the path that
 * reads a double first. The last test pins where general numbers switch to an exponent.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/json/json.h"
#include "platform/json/scan.h"
#include "shell/output/cell_text.h"
#include "shell/output/table.h"

namespace tolvane::shell {
namespace {

TEST(Cell, TextOfEachKindOfValue) {
  // Neighbouring cases sit on either side of a limit: 0.0001 and 0.00001 for the small exponent,
  // 999999.5 and 1000000.5 for the large one, 1e18 and 1e20 for the integer range.
  const std::pair<const char*, const char*> cases[] = {
      {"null", ""},
      {"true", "true"},
      {"false", "false"},
      {"3.0", "3"},
      {"-0", "0"},
      {"2.5", "2.5"},
      {"16.30", "16.3"},
      {"-0.5", "-0.5"},
      {"999999.5", "999999.5"},
      {"1000000.5", "1.0000005e+06"},
      {"0.00012", "0.00012"},
      {"0.000012", "1.2e-05"},
      {"0.1234567890123456", "0.1234567890123456"},
      {"1.00000000000000001", "1"},
      {"0.5", "0.5"},
      {"0.0001", "0.0001"},
      {"0.00001", "1e-05"},
      {"1234567.5", "1.2345675e+06"},
      {"123456.5", "123456.5"},
      {"1e20", "1e+20"},
      {"1e300", "1e+300"},
      {"-1e-300", "-1e-300"},
      {"1e18", "1000000000000000000"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"9223372036854775808", "9.223372036854776e+18"},
      {"12345678901234567890", "1.2345678901234567e+19"},
      {"\"a <b> & \\\"c\\\"\"", "a <b> & \"c\""},
      {"\"tab\\there\"", "tab\there"},
      {"{\"city\":\"Oslo\",\"n\":[1,2]}", "map[city:Oslo n:[1 2]]"},
      {"{\"b\":null,\"a\":1000000,\"c\":{}}", "map[a:1e+06 b:<nil> c:map[]]"},
      {"[1.5,\"x y\",true,null,[],-0]", "[1.5 x y true <nil> [] -0]"},
  };
  for (const auto& [json, want] : cases) {
    auto v = json::parse(json);
    ASSERT_TRUE(v.ok()) << json;
    EXPECT_EQ(cell(&*v), want) << json;
    // The streaming table takes the same text from the raw value.
    std::string raw;
    appendCellFromRaw(json, 0, raw);
    EXPECT_EQ(raw, want) << json;
  }
  EXPECT_EQ(cell(nullptr), "");
}

// Number literals get their cell text from their digits where that is safe: it must be what
// reading them as doubles and printing those gives, for every shape of literal.
TEST(Cell, NumberLiteralsAgreeWithTheirValues) {
  // The fixed seed yields the same literals on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  const auto digits = [&](std::size_t n, bool leadingZeroAllowed) {
    std::string d;
    for (std::size_t i = 0; i < n; ++i) {
      const bool zeroOnly = rng() % 4 == 0;  // runs of zeros at either end and inside
      d.push_back(static_cast<char>('0' + (zeroOnly ? 0 : rng() % 10)));
    }
    // JSON allows no leading zero before further digits, so it is replaced by 1 to 9; a lone 0 may
    // stay.
    if (!leadingZeroAllowed && d.size() > 1 && d[0] == '0') d[0] = '1' + rng() % 9;
    return d;
  };
  for (int k = 0; k < 20000; ++k) {
    std::string lit = rng() % 3 == 0 ? "-" : "";
    lit += rng() % 3 == 0 ? "0" : digits(1 + rng() % 18, false);
    // Up to 18 digits before the point and 20 after it put literals on both sides of the 15-digit
    // limit.
    if (rng() % 8 != 0) lit += "." + digits(1 + rng() % 20, true);
    if (rng() % 8 == 0) lit += (rng() % 2 ? "e" : "E-") + std::to_string(rng() % 30);
    std::string want;
    appendCellNumber(json::numberValue(lit), want);
    std::string got;
    appendCellFromRaw(lit, 0, got);
    ASSERT_EQ(got, want) << lit;
  }
  // Here are trailing zeros, a whole number with a fraction, exactly 15 digits and more than 15.
  // The long 0.1000... literal must shrink to 0.1, and the one with 400 zeros lies below the
  // smallest double, so its digits must not be printed.
  const std::string edges[] = {"0.1",
                               "-0.000100",
                               "123456789012345.0",
                               "12345678901234.5",
                               "1234567890123456.5",
                               "0.00000000000000000000012345",
                               "99999999999999.9",
                               "0.1000000000000000055511151231257827",
                               "0." + std::string(400, '0') + "5",
                               "1" + std::string(300, '0') + ".5"};
  for (const std::string& lit : edges) {
    std::string want;
    appendCellNumber(json::numberValue(lit), want);
    std::string got;
    appendCellFromRaw(lit, 0, got);
    EXPECT_EQ(got, want) << lit;
  }
}

TEST(Cell, GeneralNumberExponentBoundaries) {
  // 999999 has exponent 5 and 1e6 has 6, the first to change form; 1.5e-4 and 1.5e-5 do the same
  // at the low end. 5e-324 is the smallest positive double and shows a three-digit exponent.
  const std::pair<double, const char*> cases[] = {
      {999999.0, "999999"}, {1e6, "1e+06"}, {1.5e-4, "0.00015"},  {1.5e-5, "1.5e-05"},
      {1e100, "1e+100"},    {0.1, "0.1"},   {-123.25, "-123.25"}, {5e-324, "5e-324"},
  };
  for (const auto& [v, want] : cases) {
    std::string out;
    appendGeneralNumber(v, out);
    EXPECT_EQ(out, want);
  }
}

}  // namespace
}  // namespace tolvane::shell
