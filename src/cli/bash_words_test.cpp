/*
 * Checks both directions of the bash word translation with tables that cover each quoting state.
 */
#include "cli/bash_words.h"

#include <gtest/gtest.h>

namespace tolvane::cli {
namespace {

// Quotes may open and close within one word: 'a'b"c reads as abc with the double quote still open.
// In "--sort='na" the quote starts in the middle, and the text before it is kept.
TEST(BashWords, ReadsTheWordAndTheQuoteItLeavesOpen) {
  const struct {
    std::string typed;
    std::string text;
    char openQuote;
  } cases[] = {
      {"", "", 0},
      {"s-1", "s-1", 0},
      {"'s-1", "s-1", '\''},
      {"\"s-1", "s-1", '"'},
      {"s\\ 1\\", "s 1", 0},  // a last backslash escapes what comes next
      {"'a\\b", "a\\b", '\''},
      {"\"a\\$b\\c\\", "a$b\\c", '"'},
      {"'a'b\"c", "abc", '"'},
      {"--sort='na", "--sort=na", '\''},
  };
  for (const auto& c : cases) {
    const BashWord w = readBashWord(c.typed);
    EXPECT_EQ(w.text, c.text) << c.typed;
    EXPECT_EQ(w.openQuote, c.openQuote) << c.typed;
  }
}

// Each value is written for all three states. "~a*b!" has no double-quoted form because of its
// '!', and a line break has none at all.
TEST(BashWords, WritesValuesForTheOpenQuoteOrNotAtAll) {
  const struct {
    std::string value;
    std::optional<std::string> unquoted, single, dbl;
  } cases[] = {
      {"s-1", "s-1", "s-1", "s-1"},
      {"s-1'; touch M #", "s-1\\'\\;\\ touch\\ M\\ \\#", "s-1'\\''; touch M #", "s-1'; touch M #"},
      {"s-1$(touch M)`id`\"\\", "s-1\\$\\(touch\\ M\\)\\`id\\`\\\"\\\\", "s-1$(touch M)`id`\"\\",
       "s-1\\$(touch M)\\`id\\`\\\"\\\\"},
      {"~a*b!", "\\~a\\*b\\!", "~a*b!", std::nullopt},
      {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"a\nb", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bashWritten(c.value, 0), c.unquoted) << c.value;
    EXPECT_EQ(bashWritten(c.value, '\''), c.single) << c.value;
    EXPECT_EQ(bashWritten(c.value, '"'), c.dbl) << c.value;
  }
}

}  // namespace
}  // namespace tolvane::cli
