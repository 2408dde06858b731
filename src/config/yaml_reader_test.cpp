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

// Merge keys as YAML 1.1 defines them; the last of equal keys is the one a reader keeps.
TEST(ReadYaml, ResolvesMergeKeys) {
  struct Case {
    const char* yaml;
    Entries want;
  };
  const Case cases[] = {
      {"base: &b {api_url: https://base.test}\n<<: *b\napi_key: k\n",
       {{"api_url", "https://base.test"}, {"api_key", "k"}}},
      // A key written in the mapping wins, before or after the merge key.
      {"base: &b {api_url: https://base.test, api_key: kb}\napi_key: k\n<<: *b\n",
       {{"api_url", "https://base.test"}, {"api_key", "k"}}},
      // Even when its own value is no scalar.
      {"base: &b {api_url: https://base.test, api_key: kb}\n<<: *b\napi_key: [1]\n",
       {{"api_url", "https://base.test"}}},
      // A list merges in order: the earlier mapping wins.
      {"a: &a {api_key: ka}\nb: &b {api_key: kb, api_url: https://b.test}\n<<: [*a, *b]\n",
       {{"api_url", "https://b.test"}, {"api_key", "ka"}}},
      // An inline mapping, and a merge inside a merged mapping.
      {"<<: {api_url: https://inline.test}\n", {{"api_url", "https://inline.test"}}},
      {"a: &a {api_key: ka}\nb: &b {<<: *a, api_url: https://b.test}\n<<: *b\n",
       {{"api_key", "ka"}, {"api_url", "https://b.test"}}},
      // A written key in another case still wins when the entries are read.
      {"base: &b {API_KEY: kb}\n<<: *b\napi_key: k\n", {{"API_KEY", "kb"}, {"api_key", "k"}}},
      // A quoted "<<" is an ordinary key; so is a merge key below the top level.
      {"'<<': {api_key: kq}\n", {}},
      {"x: {<<: {api_key: kx}}\n", {}},
      {"!!merge <<: {api_key: kt}\n", {{"api_key", "kt"}}},
  };
  for (const Case& c : cases) {
    const auto got = readYaml(c.yaml);
    ASSERT_TRUE(got.ok()) << c.yaml << got.error().msg;
    Entries top;
    for (const auto& e : got.value()) {
      if (e.first != "base" && e.first != "a" && e.first != "b") top.push_back(e);
    }
    EXPECT_EQ(top, c.want) << c.yaml;
  }
}

TEST(ReadYaml, RefusesMergeKeysWithoutMappingsAndMergesWithoutEnd) {
  std::string doubling = "l0: &l0 {k: v}\n";
  for (int i = 1; i <= 24; ++i) {
    doubling += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " {<<: [*l" +
                std::to_string(i - 1) + ", *l" + std::to_string(i - 1) + "]}\n";
  }
  doubling += "<<: *l24\n";
  for (const std::string& yaml :
       {std::string("<<: just text\n"), std::string("<<: [{a: 1}, 2]\n"), doubling}) {
    const auto got = readYaml(yaml);
    EXPECT_FALSE(got.ok()) << yaml;
  }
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
