/*
 * Checks the reading and writing of PowerShell words against fixed tables, without starting a
 * shell. The first test covers the reader alone. The second sends each candidate through the
 * writer and then feeds the expected spelling back to the reader, so the two must agree on quoting
 * rules. The last covers the form meant for pasting, which is stricter about what may stay bare.
 */
#include "platform/shell_words/powershell_words.h"

#include <gtest/gtest.h>

namespace tolvane::shell_words {
namespace {

// The open field tells a finished word from one still being typed. In "open `" the backtick
// escapes the last quote, so that quote becomes text and the word still counts as inside double
// quotes.
TEST(PowerShellWords, ReadsTheWordAsPowerShellPassesIt) {
  const struct {
    const char* typed;
    const char* text;
    char open;
  } cases[] = {
      {"plain", "plain", 0},
      {"'C:\\My Configs\\t.json'", "C:\\My Configs\\t.json", 0},
      {"\"C:\\My Configs\\t.json\"", "C:\\My Configs\\t.json", 0},
      {"'it''s'", "it's", 0},
      {"\"say \"\"hi\"\"\"", "say \"hi\"", 0},
      {"\"a`\"b`$c\"", "a\"b$c", 0},
      {"\"$HOME\"", "$HOME", 0},
      {"a` b", "a b", 0},
      {"--config='x y'", "--config=x y", 0},
      {"'open", "open", '\''},
      {"\"open `\"", "open \"", '"'},
      {"\xe2\x80\x98typographic\xe2\x80\x99", "typographic", 0},
      {"''", "", 0},
  };
  for (const auto& c : cases) {
    const PowerShellWord w = readPowerShellWord(c.typed);
    EXPECT_EQ(w.text, c.text) << c.typed;
    EXPECT_EQ(w.openQuote, c.open) << c.typed;
  }
}

// Whatever a candidate holds, writing it and reading it back gives it again.
TEST(PowerShellWords, WritesCandidatesThatReadBackAsThemselves) {
  // The open column is the quote the user had already typed. It wins even where bare text would
  // do: s-1 after a single quote is written 's-1', while s-1 with no quote stays bare.
  const struct {
    const char* value;
    char open;
    const char* written;
  } cases[] = {
      {"s-1", 0, "s-1"},
      {"name asc", 0, "'name asc'"},
      {"it's", 0, "'it''s'"},
      {"$x;(y)", 0, "'$x;(y)'"},
      {"a`b", 0, "'a`b'"},
      {"", 0, "''"},
      {"s-1", '\'', "'s-1'"},
      {"name asc", '"', "\"name asc\""},
      {"say \"$x\"`", '"', "\"say `\"`$x`\"``\""},
      {"it\xe2\x80\x99s", 0, "'it\xe2\x80\x99\xe2\x80\x99s'"},
      {"Ann\xc3\xa9x", 0, "Ann\xc3\xa9x"},
      // Unicode white space splits a bare word: an ID must not add a flag.
      {"s-1\xc2\xa0--api-url=x", 0, "'s-1\xc2\xa0--api-url=x'"},
      {"a\xe3\x80\x80"
       "b",
       0,
       "'a\xe3\x80\x80"
       "b'"},
      {"a\xe2\x80\xaf"
       "b",
       0,
       "'a\xe2\x80\xaf"
       "b'"},
      {"a\xc2\x85"
       "b",
       0,
       "'a\xc2\x85"
       "b'"},
      {"\xe2\x80\x9ax\xe2\x80\x9b", 0, "'\xe2\x80\x9a\xe2\x80\x9ax\xe2\x80\x9b\xe2\x80\x9b'"},
      {"\xe2\x80\x9ex\xe2\x80\x9c", '"', "\"`\xe2\x80\x9ex`\xe2\x80\x9c\""},
      {"\xe2\x80\x93x", 0, "'\xe2\x80\x93x'"},  // an en dash starts a parameter
      {"--format=table", 0, "--format=table"},
      {"-x", 0, "-x"},
      {"-a.b", 0, "'-a.b'"},  // a parameter would end at the dot
      {"--%", 0, "'--%'"},
      {"s*", 0, "'s*'"},
      {"~", 0, "'~'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(powerShellWritten(c.value, c.open), c.written) << c.value;
    // Reading back the expected literal, not the writer's result, keeps the reader's check
    // independent of the writer's.
    EXPECT_EQ(readPowerShellWord(c.written).text, c.value) << c.written;
    // Zero here means the written word closes its own quote, so it is complete on the line.
    EXPECT_EQ(readPowerShellWord(c.written).openQuote, 0) << c.written;
  }
}

// The replay line keeps to bare plain ASCII and quotes the rest.
TEST(PowerShellWords, QuotesALineToPasteWhereNeeded) {
  // The accented word is quoted here although powerShellWritten leaves a similar one bare, because
  // only plain ASCII may go unquoted in this form.
  const struct {
    const char* word;
    const char* quoted;
  } words[] = {
      {"plain-word_1.2/x:y=z%20+", "plain-word_1.2/x:y=z%20+"},
      {"", "''"},
      {"a@b,c", "'a@b,c'"},
      {"it's", "'it''s'"},
      {"it\xe2\x80\x99s", "'it\xe2\x80\x99\xe2\x80\x99s'"},
      {"$HOME `x` \"y\"", "'$HOME `x` \"y\"'"},
      {"-a.b", "'-a.b'"},
      {"caf\xc3\xa9", "'caf\xc3\xa9'"},
  };
  for (const auto& w : words) EXPECT_EQ(powerShellQuoted(w.word), w.quoted) << w.word;
}

}  // namespace
}  // namespace tolvane::shell_words
