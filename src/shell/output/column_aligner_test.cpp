#include "shell/output/column_aligner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "shell/output/table_reference.h"

namespace tolvane::shell {
namespace {

std::string aligned(std::string_view text) {
  std::ostringstream os;
  OutputWriter w(&os);
  alignColumns(text, w);
  EXPECT_TRUE(w.finish().ok());
  return os.str();
}

TEST(ColumnAligner, PadsToTheWidestCellOfEachColumnBlock) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"a\tbb\tc\nxxx\ty\tz\n", "a    bb  c\nxxx  y   z\n"},
      // One column: nothing is padded.
      {"id\n1\n22\n", "id\n1\n22\n"},
      // Empty cells are padded like any other; the last cell is never padded.
      {"a\t\tc\n\tb\t\n", "a     c\n   b  \n"},
      // Widths count code points, not bytes.
      {"\xC3\xA9t\xC3\xA9\tx\nab\ty\n", "\xC3\xA9t\xC3\xA9  x\nab   y\n"},
      // A line with fewer cells ends the blocks of the columns it lacks.
      {"a\tb\nlong line\nccc\td\n", "a  b\nlong line\nccc  d\n"},
      {"a\tb\tc\nxx\n\tyyyy\tz\naaaa\tb\tc\n", "a  b  c\nxx\n      yyyy  z\naaaa  b     c\n"},
      // A last line without a line break keeps its cells but gets none.
      {"a\tb\nccc\td", "a    b\nccc  d"},
      {"a\tb\nccc\t", "a  b\nccc"},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(aligned(in), want) << in;
    EXPECT_EQ(reference::align(in), want) << in;
  }
}

TEST(ColumnAligner, LinesWithHundredsOfThousandsOfCellsAlignWithoutDeepRecursion) {
  // Every cell opens a nested column block; a call per block would overflow the stack.
  std::string text;
  for (int line = 0; line < 2; ++line) {
    for (int cell = 0; cell < 300000; ++cell) text += line == 0 ? "a\t" : "bb\t";
    text += "end\n";
  }
  const std::string want = aligned(text);
  EXPECT_EQ(want.substr(0, 12), "a   a   a   ");
  EXPECT_EQ(reference::align(text), want);
}

TEST(ColumnAligner, InvalidUtf8BytesCountOneEach) {
  EXPECT_EQ(displayWidth("ab"), 2u);
  EXPECT_EQ(displayWidth("\xE2\x82\xAC"), 1u);
  EXPECT_EQ(displayWidth("\xE2\x82"), 2u);
  EXPECT_EQ(displayWidth("\xFF\xC3\xA9"), 2u);
}

}  // namespace
}  // namespace tolvane::shell
