/*
 * Runs the built program with different command lines and compares its exit status, stdout and
 * stderr with exact text. The expected text comes from constants for the root and version help,
 * plus rootUsage(), which cuts the root usage out of a live --help run. Help goes to stdout with
 * status 0. Errors leave stdout empty, exit with 1 and repeat their message on stderr, once after
 * "Error: " and once bare. The last test gives the program a temporary home folder to tell which
 * command lines load the config file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

constexpr const char* kRootHead =
    "Command-line interface for the Tolvane portal API.\n"
    "\n"
    "Usage:\n"
    "  tolvane-cli [command]\n"
    "\n"
    "Available Commands:\n";

// The two leading newlines belong here: the first ends the last command line and the second is the
// blank line before "Flags:". The root help test cuts the output at that same point, so they must
// stay.
constexpr const char* kRootTail =
    "\n"
    "\n"
    "Flags:\n"
    "      --api-key string   Tolvane API key (overrides config / TOLVANE_API_KEY)\n"
    "      --api-url string   Tolvane API base URL (overrides config / TOLVANE_API_URL)\n"
    "      --columns string   Columns for --format table, comma separated, in order\n"
    "      --config string    config file (default: ~/.tolvane-cli.yaml)\n"
    "      --format string    Output format: json or table (default \"json\")\n"
    "  -h, --help             help for tolvane-cli\n"
    "\n"
    "Use \"tolvane-cli [command] --help\" for more information about a command.\n";

// Repeats the five flag lines of kRootTail under another heading and without -h, so a change to a
// flag's text has to be made in both constants.
constexpr const char* kGlobalFlags =
    "Global Flags:\n"
    "      --api-key string   Tolvane API key (overrides config / TOLVANE_API_KEY)\n"
    "      --api-url string   Tolvane API base URL (overrides config / TOLVANE_API_URL)\n"
    "      --columns string   Columns for --format table, comma separated, in order\n"
    "      --config string    config file (default: ~/.tolvane-cli.yaml)\n"
    "      --format string    Output format: json or table (default \"json\")\n";

// The std::string wrapper is needed because kGlobalFlags is a pointer, and two C strings cannot be
// joined with +. The -h line is padded less than in the root help, as each flag block is aligned
// on its own.
const std::string kVersionUsage = std::string(
                                      "Usage:\n"
                                      "  tolvane-cli version [flags]\n"
                                      "\n"
                                      "Flags:\n"
                                      "  -h, --help   help for version\n"
                                      "\n") +
                                  kGlobalFlags;

// The root help minus its description: what follows an error at the root.
std::string rootUsage() {
  const std::string help = runCli({"--help"}).out;
  // If the help has no "Usage:", find returns npos and substr throws std::out_of_range, so the
  // calling test fails instead of comparing with a wrong text.
  return help.substr(help.find("Usage:"));
}

TEST(ShellRootE2E, BareProgramPrintsRootHelp) {
  const auto r = runCli({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string& out = r.out;
  // rfind with position 0 can match only at the start, so this is a prefix test. It is an ASSERT
  // because listStart below is valid only when the head matched.
  ASSERT_EQ(out.rfind(kRootHead, 0), 0u) << out;
  const std::size_t listStart = std::string(kRootHead).size();
  // Points at the newline that ends the last command line, so the slice between the two offsets
  // holds the command lines without a trailing empty one.
  const std::size_t listEnd = out.find("\n\nFlags:\n");
  ASSERT_NE(listEnd, std::string::npos) << out;
  EXPECT_EQ(out.substr(listEnd), kRootTail);

  // Resource groups join the list over time; the layout rules hold for whatever is there.
  std::vector<std::string> lines;
  std::istringstream list(out.substr(listStart, listEnd - listStart));
  for (std::string line; std::getline(list, line);) lines.push_back(line);
  // Whole lines can be compared because they share the same indent and the padding space sorts
  // before letters, which makes this the order of the names.
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << out;
  std::size_t pad = 11;
  // The search starts after the two-space indent, so the result minus 2 is the name's length. For
  // "completion" the space is at index 12, which gives 10 and leaves the column at its minimum of
  // 11; a longer name widens it for every line.
  for (const auto& l : lines) pad = std::max(pad, l.find(' ', 2) - 2);
  // Rebuilds a line as the help should lay it out. With pad 11, "version" gets 4 spaces of padding
  // plus the separator, so 5 spaces stand before its text.
  auto line = [&](const std::string& name, const std::string& text) {
    return "  " + name + std::string(pad - name.size(), ' ') + " " + text;
  };
  for (const auto& want :
       {line("completion", "Generate the autocompletion script for the specified shell"),
        line("help", "Help about any command"),
        line("version", "Print the version of tolvane-cli")}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want << "\n" << out;
  }
  EXPECT_EQ(out.find("__complete"), std::string::npos);
  EXPECT_EQ(runCli({"-h"}).out, out);
  EXPECT_EQ(runCli({"help"}).out, out);
}

TEST(ShellRootE2E, UnknownCommandAtRoot) {
  const auto r = runCli({"frobnicate"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Error: unknown command \"frobnicate\" for \"tolvane-cli\"\n"
            "Run 'tolvane-cli --help' for usage.\n"
            "unknown command \"frobnicate\" for \"tolvane-cli\"\n");
}

TEST(ShellRootE2E, MisspelledCommandGetsSuggestion) {
  // Two words with swapped letters, one in another case and one cut short; all must lead to the
  // same suggestion. The flag after the word must not change the report.
  for (const std::string word : {"versoin", "vresion", "VERSION", "vers"}) {
    const auto r = runCli({word, "--format", "table"});
    EXPECT_EQ(r.status, 1) << word;
    EXPECT_EQ(r.out, "") << word;
    const std::string msg =
        "unknown command \"" + word + "\" for \"tolvane-cli\"\n\nDid you mean this?\n\tversion\n";
    // msg already ends with a newline after the suggestion, so the added "\n" makes a blank line
    // before "Run" and another at the very end.
    EXPECT_EQ(r.err, "Error: " + msg + "\nRun 'tolvane-cli --help' for usage.\n" + msg + "\n");
  }
}

TEST(ShellRootE2E, UnknownWordBelowRootShowsGroupHelp) {
  // Unlike at the root, an unknown word after a group is no error: the group's help goes to stdout
  // with status 0, and no suggestion is made.
  const auto r = runCli({"sites", "frobnicate", "--format", "table"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, runCli({"sites", "--help"}).out);
  EXPECT_EQ(r.out.rfind("Manage sites\n\nUsage:\n  tolvane-cli sites [command]\n", 0), 0u) << r.out;

  const auto typo = runCli({"sitse"});
  EXPECT_EQ(typo.status, 1);
  const std::string msg =
      "unknown command \"sitse\" for \"tolvane-cli\"\n\nDid you mean this?\n\tsites\n";
  EXPECT_EQ(typo.err, "Error: " + msg + "\nRun 'tolvane-cli --help' for usage.\n" + msg + "\n");
}

TEST(ShellRootE2E, HelpCommand) {
  const auto unknown = runCli({"help", "frobnicate"});
  // An unknown topic still exits with 0, although the notice and the usage go to stderr and stdout
  // stays empty.
  EXPECT_EQ(unknown.status, 0);
  EXPECT_EQ(unknown.out, "");
  EXPECT_EQ(unknown.err, "Unknown help topic [`frobnicate`]\n" + rootUsage());

  const std::string versionHelp = "Print the version of tolvane-cli\n\n" + kVersionUsage;
  // Three routes to one text: the help command, the flag after the command, and the flag before it
  // with a spare argument that is ignored.
  for (const auto& args :
       {std::vector<std::string>{"help", "version"}, std::vector<std::string>{"version", "--help"},
        std::vector<std::string>{"-h", "version", "extra"}}) {
    const auto r = runCli(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_EQ(r.out, versionHelp) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
  }

  // A flag error still wins over a help flag given with it.
  const auto bad = runCli({"version", "-h", "--nope"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
}

TEST(ShellRootE2E, VersionIgnoresArgumentsAndAcceptsGlobalFlags) {
  // In the last case "--" ends flag parsing, so "--nope" is a plain argument and is ignored;
  // without it the run would fail as an unknown flag.
  for (const auto& args : {std::vector<std::string>{"version", "extra", "args"},
                           std::vector<std::string>{"version", "--format", "table"},
                           std::vector<std::string>{"--api-url=x", "version", "--", "--nope"}}) {
    const auto r = runCli(args);
    EXPECT_EQ(r.status, 0) << args[1];
    EXPECT_EQ(r.out, "tolvane-cli 1.21.0\n") << args[1];
    EXPECT_EQ(r.err, "") << args[1];
  }
}

TEST(ShellRootE2E, BadFlagsPrintMessageUsageAndMessageAgain) {
  const struct {
    std::vector<std::string> args;
    std::string msg;
    // Selects the usage expected between the two messages: the root's, or that of the version
    // command when the error comes after its name.
    bool atRoot;
  } cases[] = {
      {{"--nope"}, "unknown flag: --nope", true},
      {{"-x"}, "unknown shorthand flag: \"x\" in -x", true},
      {{"---x"}, "bad flag syntax: ---x", true},
      {{"--config"}, "flag needs an argument: --config", true},
      {{"version", "--nope"}, "unknown flag: --nope", false},
      {{"version", "--format"}, "flag needs an argument: --format", false},
      {{"version", "-hx"}, "unknown shorthand flag: \"x\" in -hx", false},
      {{"version", "--help=maybe"},
       "invalid argument \"maybe\" for \"-h, --help\" flag: parsing \"maybe\": invalid syntax",
       false},
  };
  // Taken once before the loop because rootUsage() starts the program on each call.
  const std::string root = rootUsage();
  for (const auto& c : cases) {
    const auto r = runCli(c.args);
    EXPECT_EQ(r.status, 1) << c.msg;
    EXPECT_EQ(r.out, "") << c.msg;
    EXPECT_EQ(r.err,
              "Error: " + c.msg + "\n" + (c.atRoot ? root : kVersionUsage) + "\n" + c.msg + "\n");
  }
}

TEST(ShellRootE2E, InitializerRunsForActionsOnly) {
  TempDir home;
  const std::string file = home.write(".tolvane-cli.yaml", "api_url: https://example.test\n");
  RunOptions opts;
  opts.env["HOME"] = home.path();
  const std::string using_ = "Using config file: " + file + "\n";

  // These run an action, so the config file is loaded and announced on stderr. "help version"
  // counts as one, while "version --help" below prints the same text without loading anything.
  for (const auto& args :
       {std::vector<std::string>{"version"}, std::vector<std::string>{"help", "version"},
        std::vector<std::string>{"completion", "bash"}}) {
    EXPECT_EQ(runCli(args, opts).err, using_) << args[0];
  }
  // These only print help: through the flag, at the bare root, and for a group named without a
  // subcommand. stderr must stay empty even though the config file exists.
  for (const auto& args : {std::vector<std::string>{"version", "--help"},
                           std::vector<std::string>{}, std::vector<std::string>{"completion"}}) {
    const auto r = runCli(args, opts);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

}  // namespace
}  // namespace tolvane::testing
