/*
 * Passes JSON text directly to readJson and checks the name and text pairs that come out. Together
 * the cases fix the text form of each scalar kind, what is left out, and which documents are
 * refused. One more case keeps file content out of the error message.
 */
#include <gtest/gtest.h>

#include "config/readers.h"

namespace tolvane::config {
namespace {

TEST(ReadJson, ScalarsTakeTheirTextForm) {
  struct Case {
    const char* json;
    const char* want;
  };
  // Numbers pass through a double, so their spelling is lost: 1.50 becomes "1.5", and the
  // twenty-digit integer is rounded to 12345678901234567000.
  const Case cases[] = {
      {R"({"v": "https://a.test"})", "https://a.test"},
      {R"({"v": "a\u00e9\n"})", "a\xc3\xa9\n"},
      {R"({"v": "8080"})", "8080"},
      {R"({"v": 8080})", "8080"},
      {R"({"v": 1.0})", "1"},
      {R"({"v": 1.50})", "1.5"},
      {R"({"v": -0.000001})", "-0.000001"},
      {R"({"v": 1e21})", "1e+21"},
      {R"({"v": 12345678901234567890})", "12345678901234567000"},
      {R"({"v": true})", "true"},
      {R"({"v": false})", "false"},
  };
  for (const auto& c : cases) {
    const auto got = readJson(c.json);
    ASSERT_TRUE(got.ok()) << c.json;
    EXPECT_EQ(got.value(), (Entries{{"v", c.want}})) << c.json;
  }
}

TEST(ReadJson, LeavesOutNullsAndNestedValuesAndKeepsTheLastOfARepeatedName) {
  // The two literals join into one document. The "api_key" inside "obj" must not surface as a
  // top-level key.
  const auto got =
      readJson(R"({"API_URL": "u", "null": null, "obj": {"api_key": "inner"}, "list": [1],)"
               R"( "api_key": "first", "api_key": "last"})");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), (Entries{{"API_URL", "u"}, {"api_key", "last"}}));
}

TEST(ReadJson, NullDocumentSetsNothing) {
  const auto got = readJson(" null \n");
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got.value().empty());
}

TEST(ReadJson, RejectsOtherTopLevelsAndBadSyntax) {
  // Empty text is an error here, although the YAML and dotenv readers accept it.
  for (const char* json : {"", "[]", "\"text\"", "1", "true", "{", R"({"a": 1} x)",
                           "api_url: https://a.test", R"({'a': 1})", R"({"a": 1,})"}) {
    EXPECT_FALSE(readJson(json).ok()) << json;
  }
}

TEST(ReadJson, ErrorTextDoesNotQuoteTheFile) {
  // The comma is missing right after the secret, so parsing fails next to it.
  const auto got = readJson(R"({"api_key": "s3cret-value" "api_url": x})");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().msg.find("s3cret"), std::string::npos) << got.error().msg;
}

}  // namespace
}  // namespace tolvane::config
