/*
 * Compares fishQuoted with a table of expected spellings.
 */
#include "platform/shell_words/fish_words.h"

#include <gtest/gtest.h>

namespace tolvane::shell_words {
namespace {

TEST(FishWords, QuotesOnlyWhatFishWouldRead) {
  // The value a\'b comes back as 'a\\\'b': the backslash and the quote each gain one backslash.
  const struct {
    const char* word;
    const char* quoted;
  } cases[] = {
      {"plain-word_1.2/x:y=z@h+,", "plain-word_1.2/x:y=z@h+,"},
      {"", "''"},
      {"it's", "'it\\'s'"},
      {"a\\'b", "'a\\\\\\'b'"},  // fish reads \\ and \' inside single quotes
      {"$x (y) {a,b} *", "'$x (y) {a,b} *'"},
      {"%self", "'%self'"},
  };
  for (const auto& c : cases) EXPECT_EQ(fishQuoted(c.word), c.quoted) << c.word;
}

}  // namespace
}  // namespace tolvane::shell_words
