// Every word this module writes, read back by the real shell: bash (interactive, so that
// history expansion is on), zsh, fish and pwsh, each given all cases in one process. A word
// must come back as exactly one argument equal to the text, and nothing may run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/shell_words/bash_words.h"
#include "platform/shell_words/fish_words.h"
#include "platform/shell_words/powershell_words.h"
#include "tests/support/pwsh.h"
#include "tests/support/run_cli.h"

namespace tolvane::shell_words {
namespace {

using tolvane::testing::RunOptions;
using tolvane::testing::TempDir;

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// What PowerShell reads as white space, quotes and dashes beyond ASCII.
const std::vector<std::string>& unicodeSpecials() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> out;
    for (char32_t c : {0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0x2018, 0x2019,
                       0x201A, 0x201B, 0x201C, 0x201D, 0x201E, 0x2013, 0x2014, 0x2015}) {
      out.push_back(utf8(c));
    }
    for (char32_t c = 0x2000; c <= 0x200A; ++c) out.push_back(utf8(c));
    return out;
  }();
  return all;
}

// The hostile table, then a few hundred seeded random strings of the same pieces.
std::vector<std::string> texts() {
  std::vector<std::string> out = {"plain",
                                  "s-1",
                                  "a b",
                                  "it's",
                                  "'",
                                  "\"",
                                  "`",
                                  "\\",
                                  "\\'",
                                  "a\\",
                                  "$HOME",
                                  "${x}",
                                  "$x$",
                                  "$(touch pwned)",
                                  "`touch pwned`",
                                  "a'; touch pwned #",
                                  "d\"; touch pwned #",
                                  "a;touch pwned",
                                  "a&touch pwned",
                                  "a|touch pwned",
                                  "a && b || c",
                                  "!!",
                                  "!x",
                                  "a!b",
                                  "#x",
                                  "a #x",
                                  "{a,b}",
                                  "{}",
                                  "(x)",
                                  "a\nb",
                                  "a\tb",
                                  "-x",
                                  "-a.b",
                                  "-a,b",
                                  "--%",
                                  "--",
                                  "--format=table",
                                  "$'",
                                  "$'\\''",
                                  "$\\'; touch pwned #",
                                  "$\"x\"",
                                  "~",
                                  "~root",
                                  "=ls",
                                  "%self",
                                  "*",
                                  "a?",
                                  "[ab]",
                                  "@x",
                                  "a,b",
                                  "x\xe2\x80\x99;New-Item pwned;\xe2\x80\x99 y",
                                  "Bob\xe2\x80\x99s report.json",
                                  "s-1\xc2\xa0--api-url=x",
                                  "Ann\xc3\xa9x",
                                  "\xe6\x97\xa5\xe6\x9c\xac",
                                  "stra\xc3\x9f"
                                  "e",
                                  "\xe2\x80\x9cq\xe2\x80\x9d"};
  for (const std::string& u : unicodeSpecials()) {
    out.push_back(u);
    out.push_back("a" + u + "b");
  }
  std::vector<std::string> pieces = unicodeSpecials();
  for (char c = 0x20; c < 0x7F; ++c) pieces.emplace_back(1, c);
  for (const char* p : {"\t", "\n", "\xc3\xa9", "$'", "$(", "--%"}) pieces.emplace_back(p);
  std::string longText;
  for (std::size_t i = 0; longText.size() < 4000; ++i) longText += pieces[i % pieces.size()];
  out.push_back(longText);
  std::mt19937 random(20270104);
  for (int n = 0; n < 300; ++n) {
    std::string s;
    const int length = 1 + static_cast<int>(random() % 16);
    for (int k = 0; k < length; ++k) s += pieces[random() % pieces.size()];
    out.push_back(s);
  }
  return out;
}

bool holdsControl(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// A word in a failure message, cut short: the long case is 4,000 bytes.
std::string shown(const std::string& word) {
  return ::testing::PrintToString(word.substr(0, 200));
}

struct Case {
  std::string how;  // the writer and the quote the line was left in
  std::string text;
  std::string word;  // as it stands on the line
};

// A completion candidate where the user left `open` open: bash puts it after that quote
// and closes the quote.
void addBashCandidates(std::vector<Case>& cases, const std::string& text) {
  const struct {
    char quote;
    const char* open;
    const char* close;
  } states[] = {{0, "", ""}, {'\'', "'", "'"}, {'"', "\"", "\""}, {'$', "$'", "'"}};
  for (const auto& s : states) {
    const auto written = bashWritten(text, s.quote);
    if (!written) {
      // Only a control character, or '!' inside double quotes, has no safe spelling.
      EXPECT_TRUE(holdsControl(text) || (s.quote == '"' && text.find('!') != text.npos))
          << "bash candidate in " << s.open << ": " << text;
      continue;
    }
    cases.push_back({std::string("bash candidate after ") + (s.quote ? s.open : "nothing"), text,
                     s.open + *written + s.close});
  }
}

// Runs `program` (a function `out` printing each argument count and the arguments, then one
// `out WORD` line per case) in a POSIX-like shell and checks what each case gave.
void expectReadBack(const std::vector<std::string>& shell, const std::string& prelude,
                    const std::vector<Case>& cases, bool onStdin) {
  TempDir dir;
  std::string program = prelude + "\n";
  for (const Case& c : cases) program += "out " + c.word + "\n";
  RunOptions opts;
  opts.cwd = dir.path();
  opts.env["LC_ALL"] = "C.UTF-8";
  opts.timeoutSeconds = 120;
  std::vector<std::string> args(shell.begin() + 1, shell.end());
  if (onStdin) {
    opts.stdinText = program;
  } else {
    args.push_back(dir.write("cases", program));
  }
  const auto r = tolvane::testing::runProgram(shell[0], args, opts);
  EXPECT_EQ(r.status, 0) << shell[0] << ": " << r.err;
  std::vector<std::vector<std::string>> got;
  for (char c : r.out) {
    if (c == '\x01') {
      got.emplace_back(1);
    } else if (!got.empty() && c == '\0') {
      got.back().emplace_back();
    } else if (!got.empty()) {
      got.back().back() += c;
    }
  }
  ASSERT_EQ(got.size(), cases.size()) << shell[0] << " stopped reading; " << r.err;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_GE(got[i].size(), 2u);
    EXPECT_TRUE(got[i][0] == "1" && got[i][1] == c.text)
        << shell[0] << ", " << c.how << ": " << shown(c.word) << " gave " << got[i][0]
        << " argument(s), the first " << shown(got[i][1]);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/pwned")) << shell[0];
}

constexpr char kPosixOut[] = R"(out() { printf '\1%s\0' "$#"; printf '%s\0' "$@"; })";

TEST(ShellWordsInTheShells, BashReadsEveryWordAndCandidateBack) {
  std::vector<Case> cases;
  for (const std::string& t : texts()) {
    cases.push_back({"whole word", t, posixQuoted(t)});
    addBashCandidates(cases, t);
  }
  // Commands on standard input of an interactive bash: history expansion reads them too.
  expectReadBack({"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"}, kPosixOut, cases,
                 true);
}

TEST(ShellWordsInTheShells, ZshReadsEveryWordBack) {
  std::vector<Case> cases;
  for (const std::string& t : texts()) cases.push_back({"whole word", t, posixQuoted(t)});
  expectReadBack({"/usr/bin/zsh", "-f"}, kPosixOut, cases, false);
}

TEST(ShellWordsInTheShells, FishReadsEveryWordBack) {
  std::vector<Case> cases;
  for (const std::string& t : texts()) cases.push_back({"whole word", t, fishQuoted(t)});
  expectReadBack({"/usr/bin/fish", "--no-config"},
                 R"(function out; printf '\x01%s\x00' (count $argv); printf '%s\x00' $argv; end)",
                 cases, false);
}

TEST(ShellWordsInTheShells, PowerShellParsesEveryWordAndCandidateBack) {
  const auto pwsh = tolvane::testing::pwshPath();
  if (!pwsh) GTEST_SKIP() << "pwsh not found: PowerShell's words were not tried in PowerShell";
  std::vector<Case> cases;
  for (const std::string& t : texts()) {
    cases.push_back({"line to paste", t, powerShellQuoted(t)});
    // A candidate replaces the whole word, the quote the user opened included.
    for (const char open : {'\0', '\'', '"'}) {
      cases.push_back({std::string("candidate after ") + (open ? std::string(1, open) : "nothing"),
                       t, powerShellWritten(t, open)});
    }
  }
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back("x " + c.word);
  const auto got = tolvane::testing::pwshArguments(*pwsh, lines);
  ASSERT_EQ(got.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(got[i], std::vector<std::string>{cases[i].text})
        << cases[i].how << ": " << cases[i].word;
  }
}

// The completion script quotes file names at run time with .NET patterns made from the same
// tables: they must decide and double exactly as the writer does.
TEST(ShellWordsInTheShells, PowerShellPatternsAgreeWithTheWriter) {
  const auto pwsh = tolvane::testing::pwshPath();
  if (!pwsh) GTEST_SKIP() << "pwsh not found: PowerShell's words were not tried in PowerShell";
  TempDir dir;
  std::string input = tolvane::testing::asHex(powerShellNeedsQuotesPattern()) + "\n" +
                      tolvane::testing::asHex(powerShellSingleQuotePattern()) + "\n";
  const auto all = texts();
  for (const std::string& t : all) input += tolvane::testing::asHex(t) + "\n";
  const std::string in = dir.write("texts.hex", input);
  const std::string out = dir.path() + "/answers.hex";
  const auto r = tolvane::testing::runPwsh(*pwsh, dir, R"PS(
$ErrorActionPreference = 'Stop'
$utf8 = [System.Text.UTF8Encoding]::new($false)
$lines = @([System.IO.File]::ReadAllLines($args[0]) | ForEach-Object { $utf8.GetString([Convert]::FromHexString($_)) })
$answers = foreach ($text in $lines[2..($lines.Count - 1)]) {
    [string][int]($text -cmatch $lines[0]) + [Convert]::ToHexString($utf8.GetBytes(($text -creplace $lines[1], '$0$0')))
}
[System.IO.File]::WriteAllLines($args[1], [string[]]@($answers), $utf8)
)PS",
                                           {in, out});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream file(out);
  std::string answer;
  for (const std::string& t : all) {
    ASSERT_TRUE(std::getline(file, answer)) << r.out << r.err;
    EXPECT_EQ(answer[0] == '1', powerShellNeedsQuotes(t)) << shown(t);
    EXPECT_EQ(tolvane::testing::fromHex(answer.substr(1)), powerShellSingleQuotedText(t))
        << shown(t);
  }
}

}  // namespace
}  // namespace tolvane::shell_words
