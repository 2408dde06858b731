/*
 * Feeds text straight to readDotenv, without files. Successful results are compared as whole
 * Entries, so a surplus or reordered entry fails just as a wrong value does. Rejected text is
 * checked only for failing and for keeping its content out of the message.
 */
#include <gtest/gtest.h>

#include "config/readers.h"

namespace tolvane::config {
namespace {

TEST(ReadDotenv, ValueForms) {
  struct Case {
    const char* line;
    const char* want;
  };
  // The backslashes are also escaped for C++: "V=\"keep \\q\"" is the line V="keep \q".
  const Case cases[] = {
      {"V=plain", "plain"},
      {"  V  =  padded  ", "padded"},
      {"export V=exported", "exported"},
      {"export\tV=tab", "tab"},
      {"V=", ""},
      {"V=a=b", "a=b"},
      {"V=https://x.test/#frag", "https://x.test/#frag"},
      {"V=value # comment", "value"},
      {"V=#only", ""},
      {"V='single # \\n $x'", "single # \\n $x"},
      {"V=\"a\\nb\\tc\\r\\\\\\\"\\$\"", "a\nb\tc\r\\\"$"},
      {"V=\"keep \\q\"", "keep \\q"},
      {"V=\"x\" # trailing comment", "x"},
      {"V='x'   ", "x"},
      {"V=\"\"", ""},
      {"V=plain\r", "plain"},
  };
  for (const auto& c : cases) {
    const auto got = readDotenv(c.line);
    ASSERT_TRUE(got.ok()) << c.line << ": " << got.error().msg;
    EXPECT_EQ(got.value(), (Entries{{"V", c.want}})) << c.line;
  }
}

TEST(ReadDotenv, SkipsBlankAndCommentLinesAndKeepsOrder) {
  // "exporter" must not lose its first six letters as if they were the prefix, and the last line
  // has no line feed.
  const auto got = readDotenv(
      "# settings\n"
      "\n"
      "   \n"
      "API_URL=https://a.test\r\n"
      "  # indented comment\n"
      "exporter=1\n"
      "API_KEY=k");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(),
            (Entries{{"API_URL", "https://a.test"}, {"exporter", "1"}, {"API_KEY", "k"}}));
}

TEST(ReadDotenv, MalformedLinesFailTheFile) {
  // The good first line of the first text must not save the file. In the backslash case the final
  // quote is escaped, so the value never closes.
  for (const char* text :
       {"A=1\nno equals sign\n", "=value", "TWO WORDS=x", "V='unclosed", "V=\"unclosed",
        "V=\"ends in backslash\\\"", "V='x' y", "V=\"x\"y", "export"}) {
    EXPECT_FALSE(readDotenv(text).ok()) << text;
  }
}

TEST(ReadDotenv, EmptyTextSetsNothing) {
  const auto got = readDotenv("");
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got.value().empty());
}

TEST(ReadDotenv, ErrorTextDoesNotQuoteTheFile) {
  const auto got = readDotenv("API_KEY=\"s3cret-value\n");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().msg.find("s3cret"), std::string::npos) << got.error().msg;
}

}  // namespace
}  // namespace tolvane::config
