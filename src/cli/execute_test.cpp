/*
 * Runs whole command lines through execute() and checks the returned status, the two output
 * streams, the flag storage and the recorded events. The events show what ran and in which order:
 * "init" for the initializer, then the action's name followed by its arguments. An empty list
 * therefore proves that a run ended before the initializer. Flags keep their changed mark after a
 * run, so each command line gets a tree of its own.
 */
#include <gtest/gtest.h>

#include "cli/test_tree.h"

namespace tolvane::cli {
namespace {

using testing::TestTree;
using Events = std::vector<std::string>;

// Flags stand before, between and after the command words. "extra" and "words" remain as the
// action's arguments, in the order typed.
TEST(Execute, FlagsAreAcceptedBeforeAndAfterCommandWords) {
  TestTree t;
  ASSERT_TRUE(t.run({"--format", "table", "sites", "list", "--page=0x10", "extra", "--config",
                     "c.yaml", "words"}));
  EXPECT_EQ(t.events, (Events{"init", "list extra words"}));
  EXPECT_EQ(t.format, "table");
  EXPECT_EQ(t.config, "c.yaml");
  // "--page=0x10" is read as hexadecimal.
  EXPECT_EQ(t.page, 16);
  EXPECT_TRUE(t.root->lookupFlag("format")->changed());
  // A flag that was not typed stays unchanged, even though registering it wrote a default into its
  // storage.
  EXPECT_FALSE(t.list->lookupFlag("ratio")->changed());
}

TEST(Execute, FlagValuesAreSkippedWhileFindingTheCommand) {
  TestTree t;
  // "sites" here is the value of --format, so the walk stays at the root and "list" is unknown.
  Status st = t.run({"--format", "sites", "list"});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().msg, "unknown command \"list\" for \"app\"");
  // The hint comes without usage text here, unlike errors found after a command has been chosen.
  EXPECT_EQ(t.err.str(),
            "Error: unknown command \"list\" for \"app\"\nRun 'app --help' for usage.\n");
}

TEST(Execute, ValueFormsOfEveryKind) {
  TestTree t;
  ASSERT_TRUE(t.run({"sites", "list", "--page", "1_000", "--ratio", "2.5e1", "--active", "--filter",
                     "b=2", "--filter=a=1", "--sort", "x", "--sort", "name asc"}));
  EXPECT_EQ(t.page, 1000);
  // 25 has an exact float form, so comparing for equality is reliable.
  EXPECT_EQ(t.ratio, 25.0f);
  EXPECT_TRUE(t.active);
  // A list flag keeps its values in the order given. "--filter=a=1" is split at the first "="
  // only, which leaves "a=1" as the value.
  EXPECT_EQ(t.filters, (std::vector<std::string>{"b=2", "a=1"}));
  EXPECT_EQ(t.sort, "name asc");  // a repeated single-value flag keeps the last
}

TEST(Execute, BooleanTakesNoSeparateValue) {
  TestTree t;
  // The value after "=" belongs to the flag; the second "false" is an argument of the action.
  ASSERT_TRUE(t.run({"sites", "list", "--active=false", "false"}));
  EXPECT_FALSE(t.active);
  EXPECT_TRUE(t.list->lookupFlag("active")->changed());
  EXPECT_EQ(t.events.back(), "list false");

  // Without "=", the flag becomes true and the following "false" is still an argument.
  TestTree u;
  ASSERT_TRUE(u.run({"sites", "list", "--active", "false"}));
  EXPECT_TRUE(u.active);
  EXPECT_EQ(u.events.back(), "list false");
}

// After "--", even the name of a real flag is plain text, so "--page" reaches the action and the
// flag stays unchanged.
TEST(Execute, DoubleDashEndsFlags) {
  TestTree t;
  ASSERT_TRUE(t.run({"sites", "list", "--", "--page", "-x"}));
  EXPECT_EQ(t.events.back(), "list --page -x");
  EXPECT_FALSE(t.list->lookupFlag("page")->changed());
}

TEST(Execute, FlagErrorsShowTheCommandUsage) {
  // 99999999999 is a well-formed number above the int32 limit of 2147483647, so its message
  // differs from the one for "abc". The help flag has a shorthand, so its errors name both forms.
  // In "-hx" the "h" is accepted first, yet the unknown "x" still makes the whole line fail.
  const struct {
    std::vector<std::string> args;
    std::string msg;
  } cases[] = {
      {{"sites", "list", "--page", "abc"},
       "invalid argument \"abc\" for \"--page\" flag: parsing \"abc\": invalid syntax"},
      {{"sites", "list", "--page=99999999999"},
       "invalid argument \"99999999999\" for \"--page\" flag: parsing \"99999999999\": value out "
       "of range"},
      {{"sites", "list", "--ratio", "1,5"},
       "invalid argument \"1,5\" for \"--ratio\" flag: parsing \"1,5\": invalid syntax"},
      {{"sites", "list", "--active=maybe"},
       "invalid argument \"maybe\" for \"--active\" flag: parsing \"maybe\": invalid syntax"},
      {{"sites", "list", "--help=maybe"},
       "invalid argument \"maybe\" for \"-h, --help\" flag: parsing \"maybe\": invalid syntax"},
      {{"sites", "list", "--nope"}, "unknown flag: --nope"},
      {{"sites", "list", "--nope=1"}, "unknown flag: --nope"},
      {{"sites", "list", "-x"}, "unknown shorthand flag: \"x\" in -x"},
      {{"sites", "list", "-hx"}, "unknown shorthand flag: \"x\" in -hx"},
      {{"sites", "list", "---x"}, "bad flag syntax: ---x"},
      {{"sites", "list", "--=x"}, "bad flag syntax: --=x"},
      {{"sites", "list", "--page"}, "flag needs an argument: --page"},
      {{"sites", "list", "--format"}, "flag needs an argument: --format"},
  };
  for (const auto& c : cases) {
    TestTree t;
    Status st = t.run(c.args);
    ASSERT_FALSE(st) << c.msg;
    EXPECT_EQ(st.error().msg, c.msg);
    // The usage is that of "sites list", the command the walk had reached, not that of the root.
    EXPECT_EQ(t.err.str(), "Error: " + c.msg + "\n" + t.list->usageText() + "\n");
    EXPECT_TRUE(t.events.empty()) << c.msg;  // neither the initializer nor the action ran
  }
}

TEST(Execute, ExactArgumentCountIsCheckedAfterTheInitializer) {
  for (const auto& args : {std::vector<std::string>{"sites", "get"},
                           std::vector<std::string>{"sites", "get", "a", "b"}}) {
    TestTree t;
    Status st = t.run(args);
    ASSERT_FALSE(st);
    // The two command words are not arguments, so the counts are 0 and 2.
    const std::string want = "accepts 1 arg(s), received " + std::to_string(args.size() - 2);
    EXPECT_EQ(st.error().msg, want);
    EXPECT_EQ(t.events, (Events{"init"}));
    EXPECT_EQ(t.err.str(), "Error: " + want + "\n" + t.get->usageText() + "\n");
  }
  TestTree ok;
  // An empty word is still one argument; the event ends in a space because the empty argument
  // follows it.
  ASSERT_TRUE(ok.run({"sites", "get", ""}));
  EXPECT_EQ(ok.events, (Events{"init", "get "}));
}

TEST(Execute, InitializerFailureEndsTheRunUnreportedBeforeAnyCheck) {
  // "sites get" lacks its argument and "sites create" its required flags: neither is checked.
  for (const auto& args :
       {std::vector<std::string>{"sites", "get"}, std::vector<std::string>{"sites", "create"}}) {
    TestTree t;
    t.initResult = Error::plain("no home folder");
    Status st = t.run(args);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().msg, "no home folder");
    EXPECT_EQ(t.events, (Events{"init"}));
    EXPECT_EQ(t.err.str(), "");
    // Both streams stay empty: the caller receives the error but execute() prints nothing.
    EXPECT_EQ(t.out.str(), "");
  }
}

TEST(Execute, MissingRequiredFlagsAreReportedTogetherInNameOrder) {
  TestTree t;
  Status st = t.run({"sites", "create"});
  ASSERT_FALSE(st);
  // One message names both flags, sorted, so it does not depend on the order of registration.
  EXPECT_EQ(st.error().msg, "required flag(s) \"name\", \"site-id\" not set");
  EXPECT_EQ(t.events, (Events{"init"}));

  TestTree one;
  st = one.run({"sites", "create", "--site-id", "S"});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().msg, "required flag(s) \"name\" not set");

  TestTree empty;  // an empty value still counts as given
  ASSERT_TRUE(empty.run({"sites", "create", "--site-id", "S", "--name", ""}));
  EXPECT_EQ(empty.events, (Events{"init", "create"}));
}

TEST(Execute, HelpWinsOverEverythingButFlagErrors) {
  TestTree t;
  // "sites create" lacks its required flags here, but help is answered before they are checked.
  ASSERT_TRUE(t.run({"sites", "create", "-h"}));
  EXPECT_EQ(t.out.str(), t.create->helpText());
  EXPECT_EQ(t.err.str(), "");
  EXPECT_TRUE(t.events.empty());

  TestTree u;
  // The flag is typed before the command words and still shows the help of the command found. The
  // two arguments, one too many for "sites get", are not counted.
  ASSERT_TRUE(u.run({"--help", "sites", "get", "a", "b"}));
  EXPECT_EQ(u.out.str(), u.get->helpText());
  EXPECT_TRUE(u.events.empty());

  TestTree v;
  // Turning help off explicitly is no request for it, so the command runs as usual.
  ASSERT_TRUE(v.run({"sites", "list", "--help=false"}));
  EXPECT_EQ(v.events, (Events{"init", "list"}));
}

TEST(Execute, CommandsWithoutActionShowTheirHelp) {
  TestTree t;
  // No words at all leave the walk at the root, which has no action; this counts as success.
  ASSERT_TRUE(t.run({}));
  EXPECT_EQ(t.out.str(), t.root->helpText());

  // Below the root an unknown word is no error: the group's help is shown.
  TestTree u;
  ASSERT_TRUE(u.run({"sites", "frobnicate"}));
  EXPECT_EQ(u.out.str(), u.group->helpText());
  EXPECT_EQ(u.err.str(), "");
  EXPECT_TRUE(u.events.empty());
}

TEST(Execute, CommandNamesMatchExactly) {
  // A different case, a shortened name and a longer one must all fail.
  for (const char* word : {"Sites", "site", "sites2"}) {
    TestTree t;
    Status st = t.run({word, "list"});
    ASSERT_FALSE(st) << word;
    const std::string head = "unknown command \"" + std::string(word) + "\" for \"app\"";
    // Only the start is compared, since suggestions may follow it in the message.
    EXPECT_EQ(st.error().msg.rfind(head, 0), 0u) << st.error().msg;
  }
}

TEST(Execute, UnknownCommandAtRootSuggestsNearNames) {
  TestTree t;
  Status st = t.run({"sitse"});
  ASSERT_FALSE(st);
  // The swapped letters in "sitse" are close enough to "sites" for a suggestion.
  const std::string msg = "unknown command \"sitse\" for \"app\"\n\nDid you mean this?\n\tsites\n";
  EXPECT_EQ(st.error().msg, msg);
  // The message ends in a line break of its own, so an empty line precedes the hint.
  EXPECT_EQ(t.err.str(), "Error: " + msg + "\nRun 'app --help' for usage.\n");
}

TEST(Execute, ActionErrorIsReportedWithUsageAndKeepsItsExitCode) {
  TestTree t;
  t.listResult = Error::exit(4, "not found");
  Status st = t.run({"sites", "list"});
  ASSERT_FALSE(st);
  // The printed text does not carry the exit code, so it has to survive in the returned error.
  EXPECT_EQ(st.error().exitCode, 4);
  EXPECT_EQ(t.err.str(), "Error: not found\n" + t.list->usageText() + "\n");
  EXPECT_EQ(t.out.str(), "");
}

// Builds a small tree of its own in order to register a list flag with a default that is not
// empty.
TEST(Execute, GivenListReplacesItsDefault) {
  std::vector<std::string> values;
  Command root("app");
  std::ostringstream sink;
  root.setOutput(sink);
  root.setErrorOutput(sink);
  Command& leaf = root.addCommand(std::make_unique<Command>("leaf"));
  leaf.flags().addStringArray("tag", &values, {"a", "b"}, "tags");
  leaf.setAction([](Command&, const std::vector<std::string>&) { return Status::success(); });
  // Registering alone has already written the default, before any command line is run.
  EXPECT_EQ(values, (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(execute(root, {"leaf", "--tag", "x", "--tag", "y"}));
  // The first "--tag" clears "a" and "b"; the second one appends.
  EXPECT_EQ(values, (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace tolvane::cli
