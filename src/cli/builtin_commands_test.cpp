/*
 * Checks help, the completion scripts and the completion answers on small command trees, with a
 * fresh TestTree for each command line so that flags, topics and output of one run cannot reach
 * the next. Some tests go through run(), which takes a whole command line, and then compare what
 * reached out and err. Others call completionAnswer directly and compare the entire answer,
 * directive line included; the built-in commands are not among those candidates, because only a
 * run adds them. echoQuery plays the value completer and returns its own query as a candidate, so
 * the answer shows what the parser passed on.
 */
#include <gtest/gtest.h>

#include "cli/completion.h"
#include "cli/test_tree.h"
#include "tests/support/hostile_text.h"

namespace tolvane::cli {
namespace {

using testing::TestTree;

TEST(HelpCommand, ShowsTheNamedCommandsHelp) {
  TestTree t;
  ASSERT_TRUE(t.run({"help", "sites", "get"}));
  EXPECT_EQ(t.out.str(), t.get->helpText());
  EXPECT_EQ(t.events, std::vector<std::string>{"init"});  // help has an action

  // Without further words `help` shows the root's help. A second tree is needed because t.out
  // still holds the text of the first run.
  TestTree root;
  ASSERT_TRUE(root.run({"help"}));
  EXPECT_EQ(root.out.str(), root.root->helpText());
}

TEST(HelpCommand, UnknownTopicGoesToStderrWithRootUsage) {
  TestTree t;
  // An unknown topic does not fail the run: it still returns success, and only err receives text.
  // The words are quoted one by one: frobnicate goes in back quotes, while x`y holds a back quote
  // itself and goes in double quotes.
  ASSERT_TRUE(t.run({"help", "frobnicate", "x`y"}));
  EXPECT_EQ(t.out.str(), "");
  EXPECT_EQ(t.err.str(), "Unknown help topic [`frobnicate` \"x`y\"]\n" + t.root->usageText());
}

TEST(HelpCommand, ShowsATopicByItsExactNameAndListsItNowhere) {
  TestTree t;
  const std::string rootHelp = t.root->helpText();
  t.root->addHelpTopic({"environment", "Variables", "The variables.\n"});
  EXPECT_EQ(t.root->helpText(), rootHelp);
  ASSERT_TRUE(t.run({"help", "environment"}));
  EXPECT_EQ(t.out.str(), "The variables.\n");
  EXPECT_EQ(t.err.str(), "");

  // A topic matches only in its exact case and as the single word after `help`, so a capital
  // letter or one extra word leads to the error.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"help", "Environment"}, {"help", "environment", "x"}}) {
    TestTree other;
    other.root->addHelpTopic({"environment", "Variables", "The variables.\n"});
    ASSERT_TRUE(other.run(words));
    EXPECT_EQ(other.out.str(), "");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; the usage text that follows is not compared.
    EXPECT_EQ(other.err.str().rfind("Unknown help topic [", 0), 0u) << words[1];
  }
}

TEST(HelpCommand, HasItsOwnHelpTexts) {
  TestTree t;
  ASSERT_TRUE(t.run({"help", "help"}));
  EXPECT_EQ(t.out.str().rfind("Help provides help for any command in the application.\n"
                              "Simply type app help [path to command] for full details.\n\n"
                              "Usage:\n  app help [command] [flags]\n",
                              0),
            0u);
}

TEST(CompletionCommand, EachShellPrintsItsScript) {
  const struct {
    const char* shell;
    // powershellScript has a third parameter with a default, and default arguments are not part of
    // a function pointer's type, so its address does not fit here. The lambda captures nothing,
    // converts to this pointer type and lets the default apply.
    std::string (*script)(std::string_view, std::string_view);
  } shells[] = {{"bash", bashScript},
                {"zsh", zshScript},
                {"fish", fishScript},
                {"powershell", [](std::string_view program, std::string_view query) {
                   return powershellScript(program, query);
                 }}};
  for (const auto& s : shells) {
    TestTree t;
    ASSERT_TRUE(t.run({"completion", s.shell}));
    EXPECT_EQ(t.out.str(), s.script("app", "__complete")) << s.shell;
    // The space after the name matters: without it the search would also find __completeNoDesc.
    EXPECT_NE(t.out.str().find(" __complete "), std::string::npos) << s.shell;

    TestTree plain;
    ASSERT_TRUE(plain.run({"completion", s.shell, "--no-descriptions"}));
    EXPECT_EQ(plain.out.str(), s.script("app", "__completeNoDesc")) << s.shell;
    EXPECT_NE(plain.out.str().find(" __completeNoDesc "), std::string::npos) << s.shell;
  }
}

TEST(CompletionCommand, RootHelpListsHelpAndCompletionButNotTheQueries) {
  TestTree t;
  ASSERT_TRUE(t.run({}));
  const std::string help = t.out.str();
  // Searching for three adjacent lines in one string checks order and alignment together. Names
  // are padded to the longest one plus two spaces: completion is 10 + 2 and help is 4 + 8, so each
  // description starts 12 columns after its name does.
  EXPECT_NE(help.find("\n  completion  Generate the autocompletion script for the specified "
                      "shell\n  help        Help about any command\n  sites       Manage sites\n"),
            std::string::npos)
      << help;
  EXPECT_EQ(help.find("__complete"), std::string::npos);
}

// No completer is passed here, which separates two kinds of unknown value. After `--page` the word
// is a flag's value, so the answer is :0 and the shell may offer file names. After an unknown
// command, or after `--` where `--p` is a plain argument, the answer is :4 with no candidates.
TEST(CompletionAnswer, OffersCommandsFlagsOrNothing) {
  const struct {
    std::vector<std::string> words;
    bool descriptions;
    std::string want;
  } cases[] = {
      {{""}, false, "sites\n:4\n"},
      {{"s"}, true, "sites\tManage sites\n:4\n"},
      {{"sites", "g"}, true, "get\tGet a site\n:4\n"},
      {{"--format", "x", "sites", ""}, false, "create\nget\nlist\n:4\n"},
      {{"sites", "list", "--p"}, true, "--page\tPage number\n:4\n"},
      {{"sites", "list", "--s"}, true, "--sort\tSort as <field> asc or <field> desc\n:4\n"},
      {{"sites", "list", "--f"}, false, "--filter\n--format\n:4\n"},
      {{"sites", "--"}, false, "--config\n--format\n--help\n:4\n"},
      {{"sites", "list", "--page", ""}, false, ":0\n"},  // a flag's value
      {{"sites", "list", "--page=1"}, false, ":0\n"},
      {{"frobnicate", ""}, false, ":4\n"},
      {{"sites", "list", "--", "--p"}, false, ":4\n"},
  };
  for (const auto& c : cases) {
    TestTree t;
    EXPECT_EQ(completionAnswer(*t.root, c.words, c.descriptions), c.want)
        << ::testing::PrintToString(c.words);
  }
}

// A completer that names what it was asked: the flag (or "arg<n>") and the flags given.
std::optional<std::vector<Candidate>> echoQuery(const ValueQuery& q) {
  if (q.flag && q.flag->name() == "config") return std::nullopt;  // file names
  std::string asked = q.flag ? q.flag->name() : "arg" + std::to_string(q.argIndex);
  // `given` is a sorted map, so the flags come out by name and not in typed order: `--page 2
  // --active` gives ",active=true,page=2".
  for (const auto& [name, value] : q.given) asked += "," + name + "=" + value;
  // The second candidate has a space, to show quoting, and an empty description, to show that no
  // tab is written then.
  return std::vector<Candidate>{{asked, "what"}, {"x y", ""}};
}

// The expected texts follow from echoQuery. With `--sort x` only "x y" starts with the typed x, so
// "sort" drops out. With `--sort=x` the whole word is replaced on the line, so the candidate must
// carry `--sort=` again. The flag being completed is not in `given`, since it has no value yet.
TEST(CompletionAnswer, AsksTheCompleterForValuesWithWhatTheLineGives) {
  const struct {
    std::vector<std::string> words;
    std::string want;
  } cases[] = {
      {{"sites", "list", "--sort", ""}, "sort\twhat\nx y\n:4\n"},
      {{"sites", "list", "--sort", "x"}, "x y\n:4\n"},  // what is typed narrows the answer
      {{"sites", "list", "--sort=x"}, "--sort=x y\n:4\n"},
      {{"sites", "list", "--page", "2", "--active", "--sort", ""},
       "sort,active=true,page=2\twhat\nx y\n:4\n"},
      {{"--format=table", "sites", "get", ""}, "arg0,format=table\twhat\nx y\n:4\n"},
      {{"sites", "get", "one", "--format", "json", ""}, "arg1,format=json\twhat\nx y\n:4\n"},
      {{"sites", "get", "--config", ""}, ":0\n"},
      {{"sites", "list", "--active=t"}, ":0\n"},  // a boolean's value is not completed
      {{"sites", ""}, "create\tCreate a site\nget\tGet a site\nlist\tList sites\n:4\n"},
  };
  for (const auto& c : cases) {
    TestTree t;
    EXPECT_EQ(completionAnswer(*t.root, c.words, true, echoQuery), c.want)
        << ::testing::PrintToString(c.words);
  }
}

// What the PowerShell script sends: every word as typed, an empty word as '' (quotes).
TEST(CompletionAnswer, PowerShellWordsAreReadAndCandidatesQuotedForIt) {
  // Earlier words arrive quoted too, so they must be read before commands and flags are looked up:
  // 'sites' in quotes still finds the command. A quote left open decides how the candidate is
  // written, so "x yields "x y" in double quotes, while a candidate that needs no quoting, such as
  // sort, stays bare.
  const struct {
    std::vector<std::string> words;
    std::string want;
  } cases[] = {
      {{"--config", "'C:\\My Configs\\t.json'", "sites", "get", "''"},
       "'arg0,config=C:\\My Configs\\t.json'\twhat\n'x y'\n:4\n"},
      {{"--config", "\"C:\\My Configs\\t.json\"", "sites", "get", "''"},
       "'arg0,config=C:\\My Configs\\t.json'\twhat\n'x y'\n:4\n"},
      {{"sites", "list", "--sort", "''"}, "sort\twhat\n'x y'\n:4\n"},
      {{"sites", "list", "--sort", "'x"}, "'x y'\n:4\n"},
      {{"sites", "list", "--sort", "\"x"}, "\"x y\"\n:4\n"},
      {{"sites", "list", "--sort=x"}, "'--sort=x y'\n:4\n"},
      {{"sites", "''"}, "create\tCreate a site\nget\tGet a site\nlist\tList sites\n:4\n"},
      {{"'sites'", "l"}, "list\tList sites\n:4\n"},
  };
  for (const auto& c : cases) {
    TestTree t;
    EXPECT_EQ(completionAnswer(*t.root, c.words, true, echoQuery, WordSyntax::kPowerShell), c.want)
        << ::testing::PrintToString(c.words);
  }
}

TEST(CompletionCommand, PowerShellRegistersEveryNameTheProgramIsCalledBy) {
  const std::string plain = powershellScript("app", "__complete");
  EXPECT_NE(plain.find("-CommandName 'app', 'app.exe' -ScriptBlock"), std::string::npos);
  const std::string release = powershellScript("app", "__complete", "app-1.2.0-windows-amd64.exe");
  EXPECT_NE(release.find("-CommandName 'app', 'app.exe', 'app-1.2.0-windows-amd64', "
                         "'app-1.2.0-windows-amd64.exe' -ScriptBlock"),
            std::string::npos);
  // An own file name equal to one already registered must not be listed twice.
  EXPECT_NE(powershellScript("app", "__complete", "app.exe").find("'app', 'app.exe' -Script"),
            std::string::npos);
  // A single quote inside a PowerShell single-quoted string is written twice.
  EXPECT_NE(powershellScript("app", "__complete", "it's.exe").find("'it''s', 'it''s.exe'"),
            std::string::npos);
}

TEST(CompletionAnswer, LeavesOutValuesWithControlCharactersAndShowsThemInDescriptions) {
  for (const auto& hostile : ::tolvane::testing::kControlCharacters) {
    const std::string text(hostile.text);
    // The same text is used once as a value and once as a description: the first candidate must
    // vanish, the second must stay with its description made visible.
    const ValueCompleter values = [&](const ValueQuery&) {
      return std::vector<Candidate>{{text, "ok"}, {"ok", text}};
    };
    TestTree t;
    const std::string answer = completionAnswer(*t.root, {"sites", "get", ""}, true, values);
    // The answer starting with the second candidate proves that the first one was left out.
    EXPECT_EQ(answer.substr(0, 3), "ok\t") << hostile.name;
    const std::string shown = answer.substr(3, answer.size() - 3 - std::string("\n:4\n").size());
    EXPECT_EQ(answer.substr(3 + shown.size()), "\n:4\n") << hostile.name;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const auto c = static_cast<unsigned char>(shown[i]);
      // Works on UTF-8 bytes: below 0x20 is C0, 0x7f is DEL, and C1 is 0xc2 followed by 0x80 to
      // 0x9f, which the mask 0xe0 picks out while letting 0xc2 0xa0 pass. The last three bytes are
      // U+2028. Reading i + 1 at the last byte is defined, since a string ends in a readable null.
      EXPECT_TRUE(c >= 0x20 && c != 0x7f && !(c == 0xc2 && (shown[i + 1] & 0xe0) == 0x80) &&
                  shown.compare(i, 3, "\xe2\x80\xa8") != 0)
          << hostile.name << ": " << ::testing::PrintToString(shown);
    }
  }
}

TEST(CompletionAnswer, QueryCommandsAnswerWithTheBuiltinCommandsInPlace) {
  TestTree root;
  // A run adds the built-in commands first, so they are offered here; the hidden query commands
  // are not.
  ASSERT_TRUE(root.run({"__completeNoDesc", ""}));
  EXPECT_EQ(root.out.str(), "completion\nhelp\nsites\n:4\n");

  TestTree desc;
  ASSERT_TRUE(desc.run({"__complete", "h"}));
  EXPECT_EQ(desc.out.str(), "help\tHelp about any command\n:4\n");

  TestTree t;
  ASSERT_TRUE(t.run({"__completeNoDesc", "sites", "list", "--ac"}));
  EXPECT_EQ(t.out.str(), "--active\n:4\n");
  // The queried words are only read: completing `--ac` must not set the flag on the tree.
  EXPECT_FALSE(t.list->lookupFlag("active")->changed());
}

}  // namespace
}  // namespace tolvane::cli
