/*
 * Hands YAML text to readYaml and compares the pairs it returns. The cases settle how scalars keep
 * their spelling, what is left out, and where a document that sets nothing differs from one that
 * is refused. Error text is checked for leaked content as well.
 */
#include <gtest/gtest.h>

#include "config/readers.h"

namespace tolvane::config {
namespace {

using Pair = std::pair<std::string, std::string>;

TEST(ReadYaml, ScalarsKeepTheirTextAsWritten) {
  struct Case {
    const char* yaml;
    const char* want;
  };
  // Quoting makes '~' and "null" plain text, so they are kept, while the bare forms are nulls and
  // are dropped. In "a#b" no blank precedes the '#', so it starts no comment.
  const Case cases[] = {
      {"v: 8080", "8080"},
      {"v: '8080'", "8080"},
      {"v: 1.0", "1.0"},
      {"v: \"1.0\"", "1.0"},
      {"v: 0x10", "0x10"},
      {"v: yes", "yes"},
      {"v: true", "true"},
      {"v: '~'", "~"},
      {"v: \"null\"", "null"},
      {"v: !!str 5", "5"},
      {"v: ''", ""},
      {"v: \"a\\tb\"", "a\tb"},
      {"v: |\n  two\n  lines\n", "two\nlines\n"},
      {"v: https://x.test/a#b", "https://x.test/a#b"},
  };
  for (const auto& c : cases) {
    const auto got = readYaml(c.yaml);
    ASSERT_TRUE(got.ok()) << c.yaml;
    EXPECT_EQ(got.value(), (Entries{{"v", c.want}})) << c.yaml;
  }
}

TEST(ReadYaml, LeavesOutNullsAndNestedValuesAndKeepsKeyCaseAndOrder) {
  // "? [complex]" has a list as its key, so that pair is skipped. "API_URL" and "api_url" count as
  // different keys at this level and both stay.
  const auto got = readYaml(
      "API_URL: https://a.test\n"
      "null1: ~\n"
      "null2:\n"
      "map: {api_key: inner}\n"
      "list: [1, 2]\n"
      "? [complex]\n"
      ": key\n"
      "api_key: k\n"
      "api_url: second\n");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(),
            (Entries{Pair{"API_URL", "https://a.test"}, {"api_key", "k"}, {"api_url", "second"}}));
}

TEST(ReadYaml, DocumentsWithoutMappingSetNothing) {
  for (const char* yaml : {"", "# only a comment\n", "~", "---\n", "null"}) {
    const auto got = readYaml(yaml);
    ASSERT_TRUE(got.ok()) << yaml;
    EXPECT_TRUE(got.value().empty()) << yaml;
  }
}

TEST(ReadYaml, RejectsOtherTopLevelsAndBadSyntax) {
  // "just text" and "42" are valid YAML but hold a lone scalar, so they are refused for their
  // shape, not their syntax.
  for (const char* yaml : {"[1, 2]", "just text", "42", "a: [1, 2\n", "a: b\n c: d: e\n",
                           "a: b\n- item\n", "\t- x: y"}) {
    EXPECT_FALSE(readYaml(yaml).ok()) << yaml;
  }
}

TEST(ReadYaml, ErrorTextDoesNotQuoteTheFile) {
  // The list is never closed, so parsing fails after the secret has been read twice.
  const auto got = readYaml("api_key: s3cret-value\napi_url: [s3cret-value\n");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().msg.find("s3cret"), std::string::npos) << got.error().msg;
}

}  // namespace
}  // namespace tolvane::config
