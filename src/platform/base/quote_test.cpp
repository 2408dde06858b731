#include "platform/base/quote.h"

#include <gtest/gtest.h>

namespace tolvane {

TEST(Quote, EscapesWhatWouldBreakTheQuotedForm) {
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

}  // namespace tolvane
