/*
 * Runs TOML text through readToml and compares the resulting pairs. The cases cover the text form
 * of each scalar kind, the values that are left out, and documents that fail as a whole. The last
 * one makes sure that a failure does not reveal the file's content.
 */
#include <gtest/gtest.h>

#include "config/readers.h"

namespace tolvane::config {
namespace {

TEST(ReadToml, ScalarsTakeTheirTextForm) {
  struct Case {
    const char* toml;
    const char* want;
  };
  // Integers come out in decimal, so 0x10 gives "16" where YAML would keep the spelling. Floats
  // switch form by size: 1e20 is written out in digits, 1e300 keeps an exponent.
  const Case cases[] = {
      {"v = \"https://a.test\"", "https://a.test"},
      {"v = 'C:\\path'", "C:\\path"},
      {"v = \"tab\\there\"", "tab\there"},
      {"v = 8080", "8080"},
      {"v = -17", "-17"},
      {"v = 0x10", "16"},
      {"v = 1_000", "1000"},
      {"v = 1.0", "1"},
      {"v = 0.1", "0.1"},
      {"v = 2.5e-7", "2.5e-7"},
      {"v = 1e20", "100000000000000000000"},
      {"v = 1e300", "1e+300"},
      {"v = inf", "inf"},
      {"v = -inf", "-inf"},
      {"v = nan", "nan"},
      {"v = true", "true"},
      {"v = false", "false"},
      {"v = 1979-05-27T07:32:00Z", "1979-05-27T07:32:00Z"},
      {"v = 1979-05-27T00:32:00.5-07:00", "1979-05-27T00:32:00.5-07:00"},
      {"v = 1979-05-27", "1979-05-27"},
      {"v = 07:32:00", "07:32:00"},
  };
  for (const auto& c : cases) {
    const auto got = readToml(c.toml);
    ASSERT_TRUE(got.ok()) << c.toml;
    EXPECT_EQ(got.value(), (Entries{{"v", c.want}})) << c.toml;
  }
}

TEST(ReadToml, LeavesOutTablesAndArraysAndKeepsKeyCase) {
  // Keys after "[section]" belong to that table, so the "api_key" there is nested, like the one in
  // the inline table.
  const auto got = readToml(
      "API_URL = \"u\"\n"
      "list = [1, 2]\n"
      "inline = { api_key = \"inner\" }\n"
      "[section]\n"
      "api_key = \"nested\"\n");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), (Entries{{"API_URL", "u"}}));
}

TEST(ReadToml, EmptyDocumentSetsNothing) {
  const auto got = readToml("# nothing here\n");
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got.value().empty());
}

TEST(ReadToml, RejectsInvalidDocuments) {
  // A repeated key is an error in TOML, unlike in the JSON reader, and "\xff" is not valid UTF-8.
  for (const char* toml : {"api_url: https://a.test\n", "v = \n", "v = \"unclosed\n",
                           "v = 1\nv = 2\n", "[a\n", "v = \"\xff\"\n"}) {
    EXPECT_FALSE(readToml(toml).ok()) << toml;
  }
}

TEST(ReadToml, ErrorTextDoesNotQuoteTheFile) {
  // A bare word is not a TOML value, so parsing fails at the secret itself.
  const auto got = readToml("api_key = s3cret-value\n");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().msg.find("s3cret"), std::string::npos) << got.error().msg;
}

}  // namespace
}  // namespace tolvane::config
