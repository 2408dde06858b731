/*
 * Checks the in-place scanning helpers against the full reader and writer: where a value ends,
 * what a string literal decodes or re-quotes to, and which message a rejected text gets. Expected
 * results for strings come from parse and writeCompact rather than from fixed values, so the two
 * paths must agree on each literal.
 */
#include "platform/json/scan.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/json/json.h"

namespace tolvane::json {
namespace {

TEST(JsonScan, SkipFindsTheEndOfEachValue) {
  // The first string holds an escaped quote, a bracket and a brace, and the object nests a string
  // that is just a brace, so a skipper that merely counted brackets would stop early.
  const std::string text = R"([ "a\"]}" , {"k":[1,{"x":"}"}]}, -1.5e3, true, false, null, []])";
  ASSERT_TRUE(validate(text).ok());
  std::size_t pos = skipSpace(text, 1);
  std::vector<std::string> items;
  // There is no bounds check here: the assertion above guarantees a closing bracket.
  while (text[pos] != ']') {
    const std::size_t end = skipValue(text, pos);
    items.push_back(text.substr(pos, end - pos));
    pos = skipSpace(text, end);
    if (text[pos] == ',') pos = skipSpace(text, pos + 1);
  }
  const std::vector<std::string> want = {
      R"("a\"]}")", R"({"k":[1,{"x":"}"}]})", "-1.5e3", "true", "false", "null", "[]"};
  EXPECT_EQ(items, want);
}

TEST(JsonScan, RequoteAndDecodeAgreeWithTheValueReader) {
  const char* literals[] = {
      R"("")",
      R"("plain")",
      R"("<&>")",
      R"("\u003c\/\"")",
      R"("\ud83d\ude00")",
      R"("\ud83d")",
      R"("\u2029\u00e9")",
      "\"\xE2\x80\xA8\"",
      "\"\xFF\xE2\x82\"",
      "\"\xF0\x9F\x98\x80\"",
      R"("\b\f\n\r\t\u0001")",
      "\"Bj\xC3\xB6rn \xE2\x82\xAC \\\"x\\\" C:\\\\\"",
      "\"\xC2\x85\xC3\"",
      R"("a\/b\u00E9")",
      R"("\u003c\u2028\u001f\u0026")",
      R"("\u003c\u001F")",
      R"("\u0041")",
  };
  for (const char* lit : literals) {
    const std::string text = lit;
    auto v = parse(text);
    ASSERT_TRUE(v.ok()) << lit;
    std::string decoded;
    EXPECT_EQ(decodeString(text, 0, decoded), text.size());
    EXPECT_EQ(decoded, v->string()) << lit;
    std::string requoted;
    EXPECT_EQ(requoteString(text, 0, requoted), text.size());
    EXPECT_EQ(requoted, writeCompact(*v)) << lit;
    // One direction only: a plain literal must survive re-quoting unchanged, but an unchanged
    // literal need not be plain.
    if (isPlainString(text, 0, text.size())) {
      EXPECT_EQ(requoted, text) << lit;
    }
    // Kept exactly when re-quoting gives back the literal: the writer may then copy it.
    bool kept = false;
    EXPECT_EQ(skipStringKept(text, 0, kept), text.size());
    EXPECT_EQ(kept, requoted == text) << lit;
  }
  EXPECT_TRUE(isPlainString("\"id 7\"", 0, 6));
  EXPECT_FALSE(isPlainString("\"a<b\"", 0, 5));
  EXPECT_FALSE(isPlainString("\"\\n\"", 0, 4));
  // Well-formed UTF-8 still does not count as plain.
  EXPECT_FALSE(isPlainString("\"\xC3\xA9\"", 0, 4));
}

TEST(JsonScan, ValidateReportsWhatParseReports) {
  // The last text is valid, so the success branch is covered as well.
  for (const char* text : {"[1,", "{\"a\" 1}", "\"\\q\"", "1e999", "[] []", "{}"}) {
    const Status st = validate(text);
    auto v = parse(text);
    ASSERT_EQ(st.ok(), v.ok()) << text;
    if (!st.ok()) {
      EXPECT_EQ(st.error().msg, v.error().msg);
    }
  }
}

}  // namespace
}  // namespace tolvane::json
