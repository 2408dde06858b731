#include "platform/base/text.h"

#include <gtest/gtest.h>

namespace tolvane {

// Only A-Z change: bytes of other scripts and of UTF-8 sequences must pass through as they
// are, whatever the locale.
TEST(AsciiCase, LowersOnlyAsciiLetters) {
  EXPECT_EQ(asciiLowered("Content-TYPE @[`{"), "content-type @[`{");
  EXPECT_EQ(asciiLowered("\xC3\x89t\xC3\xA9 \xD0\x96"), "\xC3\x89t\xC3\xA9 \xD0\x96");
  EXPECT_EQ(asciiLowered(""), "");
}

TEST(AsciiCase, ComparesIgnoringCase) {
  const struct {
    std::string_view a, b;
    bool equal, prefix;
  } cases[] = {
      {"HTTPS://x", "https:", false, true},
      {"Https:", "https:", true, true},
      {"http", "https:", false, false},
      {"\xC3\x89", "\xC3\xA9", false, false},
      {"@", "`", false, false},
      {"", "", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_EQ(startsWithIgnoringAsciiCase(c.a, c.b), c.prefix) << c.a << " " << c.b;
  }
}

}  // namespace tolvane
