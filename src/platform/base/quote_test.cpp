/*
 * Checks the escaping helpers with tables of input and exact expected text, written as raw bytes
 * so that invalid UTF-8 and control characters can be given directly. Both answers are covered:
 * what must be escaped or found, and similar text that must be left alone.
 */
#include "platform/base/quote.h"

#include <gtest/gtest.h>

namespace tolvane {

TEST(Quote, EscapesWhatWouldBreakTheQuotedForm) {
  // The NUL case passes its length, since a plain literal would end at the NUL.
  const struct {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"frobnicate", R"("frobnicate")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\b)", R"("a\\b")"},
      {"tab\there\nnl", R"("tab\there\nnl")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"\x1b[0m", R"("\x1b[0m")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"bad\xff", R"("bad\xff")"},
      {"\xe2\x82", R"("\xe2\x82")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.want) << c.in;
}

TEST(Visible, ShowsTerminalControlsAsEscapesAndKeepsTheRest) {
  // Some literals are split because a hex escape takes every hex digit that follows: "\x9b31m"
  // would not be read as 9B and then "31m".
  const struct {
    std::string in, want;
  } cases[] = {
      {"1.22.0", "1.22.0"},
      {"two\tcells\nand \"quotes\" \\ kept\r\n", "two\tcells\nand \"quotes\" \\ kept\r\n"},
      {"\x1b]0;owned\x07title", R"(\x1b]0;owned\x07title)"},
      {"\x1b[2J\x1b[HUpdated to 6.6.6", R"(\x1b[2J\x1b[HUpdated to 6.6.6)"},
      {"progress\roverwritten", R"(progress\x0doverwritten)"},
      {std::string("nul\0del\x7f", 8), R"(nul\x00del\x7f)"},
      {"csi \xc2\x9b"
       "31m and nbsp \xc2\xa0",
       "csi \\u009b31m and nbsp \xc2\xa0"},
      {"raw csi \x9b"
       "31m, cut \xe2\x82",
       R"(raw csi \x9b31m, cut \xe2\x82)"},
      {"caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x99\x82", "caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x99\x82"},
  };
  // The input is quoted in the failure message so that its control characters do not act on the
  // terminal.
  for (const auto& c : cases) EXPECT_EQ(visible(c.in), c.want) << quote(c.in);
}

TEST(HoldsControl, FindsC0DelC1AndTheUnicodeLineSeparators) {
  for (std::string_view s : std::initializer_list<std::string_view>{
           "a\tb", "\n", std::string_view("\0", 1), "d\x7f", "\xc2\x80", "c\xc2\x9f",
           "\xe2\x80\xa8", "p\xe2\x80\xa9"}) {
    EXPECT_TRUE(holdsControl(s)) << quote(s);
  }
  // Near misses: U+00A0 comes right after C1, U+2027 right before U+2028, and U+202F shares its
  // first two bytes with the separators.
  for (std::string_view s : {"", "1.22.0", "caf\xc3\xa9 \xc2\xa0", "\xe2\x80\xa7\xe2\x80\xaf"}) {
    EXPECT_FALSE(holdsControl(s)) << quote(s);
  }
}

TEST(Visible, OnOneLineShowsLineBreaksAsEscapesToo) {
  EXPECT_EQ(visible("a\tb\r\nc\nd\x1b", false), "a\tb\\x0d\\x0ac\\x0ad\\x1b");
}

}  // namespace tolvane
