/*
 * Checks splitColumns() against a table of texts and expected results, covering blank input, empty
 * pieces, repeats and white space outside ASCII.
 */
#include "shell/output/column_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::shell {
namespace {

using Columns = std::optional<std::vector<std::string>>;

TEST(SplitColumns, TrimsSplitsAndDropsEmptyPieces) {
  // Some literals are broken after a hex escape because a following `a` or `b` would be read as
  // one more hex digit.
  const std::pair<const char*, Columns> cases[] = {
      {"", std::nullopt},
      {"  \t", std::nullopt},
      {" , ", std::nullopt},
      {",,,", std::nullopt},
      {"name, id,,", Columns({{"name", "id"}})},
      {"a,a", Columns({{"a", "a"}})},
      {" x y ,z", Columns({{"x y", "z"}})},
      {"\xC2\xA0"
       "a\xE3\x80\x80,\xE2\x80\x83"
       "b",
       Columns({{"a", "b"}})},
      {"\xC3\xA9", Columns({{"\xC3\xA9"}})},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(splitColumns(text), want) << text;
}

}  // namespace
}  // namespace tolvane::shell
