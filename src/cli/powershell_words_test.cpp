/*
 * Checks reading and writing of PowerShell words with tables of cases, one function per direction.
 * The writing test also feeds each result back to the reader, so the two must agree with each
 * other as well as with the tables.
 */
#include "cli/powershell_words.h"

#include <gtest/gtest.h>

namespace tolvane::cli {
namespace {

// The last column is the quote still open at the end. In "open `" the escaped quote does not close
// the word, so the double quote stays open. A quote may also start mid-word, as in --config='x y'.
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
  // `open` is the quote the user had typed: s-1 stays bare with none, but becomes 's-1' after a
  // single quote.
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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(powerShellWritten(c.value, c.open), c.written) << c.value;
    EXPECT_EQ(readPowerShellWord(c.written).text, c.value) << c.written;
    // A written candidate must be a finished word, with its quote closed.
    EXPECT_EQ(readPowerShellWord(c.written).openQuote, 0) << c.written;
  }
}

}  // namespace
}  // namespace tolvane::cli
