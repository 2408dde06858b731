/*
 * Checks both directions of the shell quoting with tables: readBashWord on half-typed words, and
 * bashWritten and posixQuoted on values to be put on a command line. The expected strings are
 * compared as text; no shell is started.
 */
#include "platform/shell_words/bash_words.h"

#include <gtest/gtest.h>

namespace tolvane::shell_words {
namespace {

TEST(BashWords, ReadsTheWordAndTheQuoteItLeavesOpen) {
  // Each row gives the typed word, its text so far and the quote left open. In 'a'b"c the first
  // quote closes, b is bare and a double quote opens, giving abc with '"' open.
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
      {"$'a\\'b\\\\c\\n", "a'b\\c\n", '$'},
      {"$'a\\qb'c", "a\\qbc", 0},  // an escape bash does not know keeps its backslash
      {"$\"x", "x", '"'},
  };
  for (const auto& c : cases) {
    const BashWord w = readBashWord(c.typed);
    EXPECT_EQ(w.text, c.text) << c.typed;
    EXPECT_EQ(w.openQuote, c.openQuote) << c.typed;
  }
}

TEST(BashWords, WritesValuesForTheOpenQuoteOrNotAtAll) {
  // One value against the four quoting states, where nullopt means it cannot be written there. A
  // lone ! is refused only inside double quotes, a line break everywhere, and the UTF-8 bytes of é
  // pass unescaped in all four.
  const struct {
    std::string value;
    std::optional<std::string> unquoted, single, dbl, ansiC;
  } cases[] = {
      {"s-1", "s-1", "s-1", "s-1", "s-1"},
      {"s-1'; touch M #", "s-1\\'\\;\\ touch\\ M\\ \\#", "s-1'\\''; touch M #", "s-1'; touch M #",
       "s-1\\'; touch M #"},
      {"s-1$(touch M)`id`\"\\", "s-1\\$\\(touch\\ M\\)\\`id\\`\\\"\\\\", "s-1$(touch M)`id`\"\\",
       "s-1\\$(touch M)\\`id\\`\\\"\\\\", "s-1$(touch M)`id`\"\\\\"},
      {"~a*b!", "\\~a\\*b\\!", "~a*b!", std::nullopt, "~a*b!"},
      {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"a\nb", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      // Inside $'...' a backslash escapes the quote: written plainly, it would end the word.
      {"$\\'; touch M #", "\\$\\\\\\'\\;\\ touch\\ M\\ \\#", "$\\'\\''; touch M #",
       "\\$\\\\'; touch M #", "$\\\\\\'; touch M #"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bashWritten(c.value, 0), c.unquoted) << c.value;
    EXPECT_EQ(bashWritten(c.value, '\''), c.single) << c.value;
    EXPECT_EQ(bashWritten(c.value, '"'), c.dbl) << c.value;
    EXPECT_EQ(bashWritten(c.value, '$'), c.ansiC) << c.value;
  }
}

TEST(PosixWords, QuotesOnlyWhatTheShellWouldRead) {
  // A quote cannot be escaped inside single quotes, so it's closes the string, adds \' and reopens
  // it: 'it'\''s'. The empty word needs '' to remain an argument at all.
  const struct {
    const char* word;
    const char* quoted;
  } cases[] = {
      {"plain-word_1.2/x:y=z@h%20+,", "plain-word_1.2/x:y=z@h%20+,"},
      {"", "''"},
      {"a b", "'a b'"},
      {"it's", "'it'\\''s'"},
      {"$HOME `x` !y *", "'$HOME `x` !y *'"},
      {"=ls", "'=ls'"},  // zsh would expand it to the program's path
  };
  for (const auto& c : cases) EXPECT_EQ(posixQuoted(c.word), c.quoted) << c.word;
}

}  // namespace
}  // namespace tolvane::shell_words
