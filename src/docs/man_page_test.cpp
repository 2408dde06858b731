// The manual pages the build wrote, read back against the real command tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "cli/builtin_commands.h"
#include "shell/root/root.h"
#include "tests/support/run_cli.h"

namespace tolvane::docs {
namespace {

namespace fs = std::filesystem;
using testing::runProgram;

// The build writes the pages into docs/man1 beside the program.
fs::path manFolder() {
  return fs::path(testing::cliPath()).parent_path() / "docs" / "man1";
}

// Escapes text the way the page source holds it, so that a search for it can match: "tolvane-cli"
// becomes "tolvane\-cli". Hyphens are the one character changed.
std::string roff(std::string text) {
  std::string out;
  for (char c : text) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// A file that cannot be opened gives an empty string, so a missing page shows up as failed
// searches in the caller and not as an error here.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh copy of the program's command tree. Members are initialised in the order declared: the
// streams must come before `run`, which is built from them, and `run` before `root`.
struct Tree {
  std::ostringstream out, err;
  shell::RunContext run{out, err};
  std::unique_ptr<cli::Command> root = shell::newRootCommand(run);
  Tree() { cli::addBuiltinCommands(*root); }
};

// Collects `cmd` and then its descendants, parents first. A hidden command is skipped with
// everything below it; `cmd` itself is added unchecked. The pointers belong to the tree, which
// must outlive `out`.
void visible(cli::Command& cmd, std::vector<cli::Command*>& out) {
  out.push_back(&cmd);
  for (const auto& c : cmd.commands()) {
    if (!c->hidden()) visible(*c, out);
  }
}

// The page's file name without its ".1": "tolvane-cli sites list" gives "tolvane-cli-sites-list".
std::string pageName(const cli::Command& cmd) {
  std::string name = cmd.commandPath();
  for (char& c : name) c = c == ' ' ? '-' : c;
  return name;
}

TEST(ManPages, OnePagePerVisibleCommandAndNoOther) {
  Tree tree;
  std::vector<cli::Command*> commands;
  visible(*tree.root, commands);
  std::set<std::string> expected;
  for (const cli::Command* c : commands) expected.insert(pageName(*c) + ".1");
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(manFolder())) {
    written.insert(entry.path().filename().string());
  }
  // Comparing whole sets catches both directions: a command without a page, and a leftover page or
  // stray file without a command.
  EXPECT_EQ(written, expected);
  // Equality would still hold if tree and folder lost the same command, so one nested name is
  // pinned as present and one as absent.
  EXPECT_TRUE(written.count("tolvane-cli-sites-areas-list.1"));
  EXPECT_FALSE(written.count("tolvane-cli-__complete.1"));
}

TEST(ManPages, EachPageNamesItsCommandAndEveryFlagItAccepts) {
  Tree tree;
  std::vector<cli::Command*> commands;
  visible(*tree.root, commands);
  for (cli::Command* cmd : commands) {
    SCOPED_TRACE(cmd->commandPath());
    const std::string page = read(manFolder() / (pageName(*cmd) + ".1"));
    // Both halves go through roff(), since the page escapes hyphens in the name and in the short
    // text alike.
    EXPECT_NE(page.find(".SH NAME\n" + roff(pageName(*cmd)) + " \\- " + roff(cmd->shortText())),
              std::string::npos);
    for (const char* section : {".SH SYNOPSIS", ".SH EXIT STATUS", ".SH ENVIRONMENT", ".SH FILES"})
      EXPECT_NE(page.find(section), std::string::npos) << section;
    // The result is dropped: the call is made for its effect on the command, before the flags are
    // gathered below.
    cmd->helpFlag();
    std::vector<const cli::Flag*> flags;
    // Starts at the command itself and climbs to the root, because a command also accepts the
    // persistent flags of its ancestors.
    for (const cli::Command* c = cmd; c; c = c->parent()) {
      for (const auto& f : c->persistentFlags().all()) flags.push_back(f.get());
    }
    for (const auto& f : cmd->flags().all()) flags.push_back(f.get());
    for (const cli::Flag* f : flags) {
      // The closing \fR ends the name, so a flag "page" is not satisfied by the entry of a longer
      // "page-size".
      EXPECT_NE(page.find("\\fB\\-\\-" + roff(f->name()) + "\\fR"), std::string::npos) << f->name();
    }
  }
}

TEST(ManPages, RenderWithoutWarningsAndKeepExamplesAndPlaceholders) {
  // -ww turns on every groff warning and -z drops the formatted output, leaving just the
  // diagnostics. Warnings do not change groff's exit status, so the error text has to be checked
  // as well.
  std::vector<std::string> args = {"-man", "-ww", "-z"};
  for (const auto& entry : fs::directory_iterator(manFolder())) args.push_back(entry.path());
  const auto check = runProgram("/usr/bin/groff", args);
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.err, "");

  struct Case {
    const char* page;
    const char* shows;
  } cases[] = {
      {"tolvane-cli-completion-bash.1", "\n           source <(tolvane-cli completion bash)\n"},
      {"tolvane-cli-sites-list.1", "--s <field> asc\n"},
      {"tolvane-cli-sites-areas-get.1", "tolvane-cli sites areas get <id> [flags]"},
      {"tolvane-cli.1", "~/.tolvane-cli.yaml"},
      {"tolvane-cli.1", "TOLVANE_API_KEY"},
      {"tolvane-cli.1", "tolvane-cli-sites(1)"},
  };
  for (const auto& c : cases) {
    // The options after -P stop the terminal driver from overstriking for bold and underline, so
    // the output is plain text that can be searched.
    const auto text = runProgram("/usr/bin/groff",
                                 {"-man", "-Tascii", "-P-cbou", (manFolder() / c.page).string()});
    EXPECT_NE(text.out.find(c.shows), std::string::npos) << c.page << ":\n" << text.out;
  }
}

// The manual's variables are the program's own topic, line for line, whatever is added to it;
// the other pages point there.
TEST(ManPages, RootPageShowsTheEnvironmentTopic) {
  Tree tree;
  std::string topic;
  for (const cli::HelpTopic& t : tree.root->helpTopics()) {
    if (t.name == "environment") topic = t.text;
  }
  // An empty topic would leave the loop below nothing to check, and the test would pass without
  // proving anything.
  ASSERT_NE(topic, "");
  const auto page = runProgram(
      "/usr/bin/groff", {"-man", "-Tascii", "-P-cbou", (manFolder() / "tolvane-cli.1").string()});
  std::istringstream lines(topic);
  for (std::string line; std::getline(lines, line);) {
    // The page has its own indentation, so leading spaces are dropped. The line break added to the
    // search still requires the line to end where the topic's does: a line that groff wrapped
    // would fail.
    const auto text = line.find_first_not_of(' ');
    if (text == std::string::npos) continue;
    EXPECT_NE(page.out.find(line.substr(text) + "\n"), std::string::npos) << line;
  }
  EXPECT_NE(read(manFolder() / "tolvane-cli-sites-list.1").find("tolvane\\-cli help environment"),
            std::string::npos);
}

}  // namespace
}  // namespace tolvane::docs
