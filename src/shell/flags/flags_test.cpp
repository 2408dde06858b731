/*
 * Runs whole command lines through cli::execute on a small tree and checks what arrives in the
 * request record. The leaf's action does nothing but run the bindings, so `actionRan` tells an
 * error of the prologue from one the parser reported earlier. Each test, and each case in a table,
 * builds a Tree of its own, because given flags and filled fields stay with it. Several tests
 * depend on the order in which the Tree registers its flags.
 */
#include "shell/flags/flags.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tolvane::shell {
namespace {

// The least that optEnum asks of its type: it can be brace-constructed from one string.
struct StateKind {
  std::string value;
};

// A request record of the shape the generated commands bind to.
struct Record {
  std::optional<int32_t> Page;
  std::optional<std::string> Name;
  std::optional<float> Ratio;
  std::optional<bool> Active;
  std::optional<time::Time> From;
  std::optional<time::Time> To;
  std::optional<std::vector<std::string>> Tags;
  std::optional<json::Value> Meta;
  std::optional<StateKind> State;
  // The required kinds bind to plain fields, which have no absent state.
  std::string Title;
  int32_t Count = 0;
  time::Time Since;
};

// tool make [flags]: a leaf whose action is only the binding prologue.
class Tree {
 public:
  explicit Tree(bool withRequired = false)
      : root_("tool"),
        leaf_(&root_.addCommand(std::make_unique<cli::Command>("make"))),
        bindings_(*leaf_) {
    // Output and errors go to the Tree's own streams, which keeps them out of the test log.
    root_.setOutput(out_);
    root_.setErrorOutput(err_);
    Bindings& c = bindings_;
    // This order is also the order of the prologue: --from comes before --to, --tags and --state,
    // and the tests on failing bindings count on it.
    optInt32(c, rec.Page, "page", "Page number");
    optString(c, rec.Name, "name", "Name equals");
    optFloat32(c, rec.Ratio, "ratio", "ratio");
    optBool(c, rec.Active, "active", "Only the active ones");
    optTime(c, rec.From, "from", "Created at on or after");
    optTime(c, rec.To, "to", "Created at on or before");
    optStringSlice(c, rec.Tags, "tags", "tags");
    optJSONMap(c, rec.Meta, "meta", "meta");
    optEnum<StateKind>(c, rec.State, "state", "State equals");
    // Optional because a required flag would make every command line without it fail in the
    // parser.
    if (withRequired) {
      reqString(c, rec.Title, "title", "title");
      reqInt32(c, rec.Count, "count", "count");
      reqTime(c, rec.Since, "since", "since");
    }
    // The action holds `this` and the bindings hold references into `rec`, so a Tree must stay
    // where it was built.
    leaf_->setAction([this](cli::Command&, const std::vector<std::string>&) {
      actionRan = true;
      return runBindings(bindings_);
    });
  }

  Status run(std::vector<std::string> args) {
    // Puts the leaf's name in front, so that tests pass only flags.
    args.insert(args.begin(), "make");
    return cli::execute(root_, args);
  }
  const cli::Flag& flag(std::string_view name) const { return *leaf_->flags().lookup(name); }
  cli::Command& leaf() { return *leaf_; }

  Record rec;
  bool actionRan = false;

 private:
  std::ostringstream out_;
  std::ostringstream err_;
  cli::Command root_;
  cli::Command* leaf_;
  Bindings bindings_;
};

time::Time at(const char* text) {
  return time::parseRFC3339(text).value();
}

TEST(FlagBindingTest, FlagsLeftOutLeaveEveryFieldAbsent) {
  Tree t;
  // A run without flags must also succeed: the steps are still there, but each one passes over its
  // flag.
  ASSERT_TRUE(t.run({}).ok());
  EXPECT_FALSE(t.rec.Page || t.rec.Name || t.rec.Ratio || t.rec.Active || t.rec.From || t.rec.To ||
               t.rec.Tags || t.rec.Meta || t.rec.State);
}

TEST(FlagBindingTest, AFlagGivenItsDefaultStillMakesTheFieldPresent) {
  Tree t;
  ASSERT_TRUE(
      t.run({"--page", "0", "--name", "", "--ratio", "0", "--active=false", "--state", ""}).ok());
  // Comparing an optional with a plain value is false when it is absent, so these lines check
  // presence and value together.
  EXPECT_EQ(t.rec.Page, 0);
  EXPECT_EQ(t.rec.Name, "");
  EXPECT_EQ(t.rec.Ratio, 0.0f);
  EXPECT_EQ(t.rec.Active, false);
  // StateKind has no equality operator, so presence is checked on its own before the value is
  // read.
  ASSERT_TRUE(t.rec.State.has_value());
  EXPECT_EQ(t.rec.State->value, "");
}

TEST(FlagBindingTest, GivenValuesArrivePresentAndConverted) {
  Tree t;
  // The input covers the conversions: 0x10 is read as hexadecimal 16, a bare --active means true,
  // and --tags comes three times with a comma and a repeated value.
  ASSERT_TRUE(t.run({"--page", "0x10", "--name", "anna", "--ratio", "2.5", "--active", "--from",
                     "2026-01-31T10:00:00+02:00", "--tags", "a", "--tags", "b,c", "--tags", "a",
                     "--state", "Open", "--meta", R"({"a":1,"b":{"c":[true]}})"})
                  .ok());
  EXPECT_EQ(t.rec.Page, 16);
  EXPECT_EQ(t.rec.Name, "anna");
  EXPECT_EQ(t.rec.Ratio, 2.5f);
  EXPECT_EQ(t.rec.Active, true);
  ASSERT_TRUE(t.rec.From.has_value());
  EXPECT_EQ(*t.rec.From, at("2026-01-31T10:00:00+02:00"));
  // The offset +02:00 is kept as 120 minutes, so the time is not reduced to UTC.
  EXPECT_EQ(t.rec.From->offsetMinutes, 120);
  EXPECT_FALSE(t.rec.To.has_value());
  // "b,c" stays one element, and the second "a" is kept in its place.
  EXPECT_EQ(t.rec.Tags, (std::vector<std::string>{"a", "b,c", "a"}));
  EXPECT_EQ(t.rec.State->value, "Open");
  ASSERT_TRUE(t.rec.Meta.has_value());
  EXPECT_EQ(json::writeCompact(*t.rec.Meta), R"({"a":1,"b":{"c":[true]}})");
}

TEST(FlagBindingTest, MalformedTimestampIsReportedInThePrologue) {
  Tree t;
  Status s = t.run({"--from", "yesterday \"noon\""});
  ASSERT_FALSE(s.ok());
  // The parser took the text as it was; the error came from the binding inside the action.
  EXPECT_TRUE(t.actionRan);
  // The quotes within the value are escaped in the message.
  EXPECT_EQ(s.error().msg, R"(--from: "yesterday \"noon\"" is not an RFC 3339 timestamp)");
  EXPECT_FALSE(s.error().exitCode.has_value());
}

TEST(FlagBindingTest, FirstRegisteredBadFlagIsReportedWhateverTheCommandLineOrder) {
  Tree t;
  // Both values are bad and --to comes first on the line, yet --from is reported because it was
  // registered first. Its text has the right form but names month 13.
  Status s = t.run({"--to", "later", "--from", "2026-13-01T00:00:00Z"});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().msg, R"(--from: "2026-13-01T00:00:00Z" is not an RFC 3339 timestamp)");
}

TEST(FlagBindingTest, PrologueStopsAtTheFirstFailingBinding) {
  Tree t;
  Status s = t.run({"--from", "bad", "--tags", "x", "--state", "open"});
  ASSERT_FALSE(s.ok());
  // --tags and --state have usable values here; they stay absent because their steps come after
  // the one that failed.
  EXPECT_FALSE(t.rec.Tags.has_value());  // registered after --from
  EXPECT_FALSE(t.rec.State.has_value());
}

TEST(FlagBindingTest, JSONMapValues) {
  struct Case {
    std::string text;
    std::string compact;  // of the bound value, when it binds
  };
  // Of two equal keys the last one wins, and spaces around the object are accepted. The long
  // integer comes back as 12345678901234567000, since a double cannot hold all its digits, and the
  // writer escapes < and >.
  const std::vector<Case> good = {
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"( {"n":12345678901234567890,"s":"<x>"} )",
       R"({"n":12345678901234567000,"s":"\u003cx\u003e"})"},
      {"{}", "{}"},
      {"null", "null"},  // present, with no map
  };
  for (const Case& c : good) {
    Tree t;
    ASSERT_TRUE(t.run({"--meta", c.text}).ok()) << c.text;
    ASSERT_TRUE(t.rec.Meta.has_value()) << c.text;
    EXPECT_EQ(json::writeCompact(*t.rec.Meta), c.compact);
  }
}

TEST(FlagBindingTest, JSONMapRejectsNonObjectsWithTheFlagName) {
  struct Case {
    std::string text;
    std::string mentions;
  };
  // Where `mentions` is empty the search below always succeeds, so for empty or malformed text
  // only the prefix and some description after it are checked, not the reader's wording.
  const std::vector<Case> bad = {
      {"[1,2]", "array"}, {R"("text")", "string"}, {"3", "number"}, {"", ""},
      {"{", ""},          {R"({"a":1} x)", ""},
  };
  for (const Case& c : bad) {
    Tree t;
    Status s = t.run({"--meta", c.text});
    ASSERT_FALSE(s.ok()) << c.text;
    EXPECT_EQ(s.error().msg.rfind("--meta: ", 0), 0u) << s.error().msg;
    // The prefix alone is not enough; a reason must follow it.
    EXPECT_GT(s.error().msg.size(), std::string("--meta: ").size()) << c.text;
    EXPECT_NE(s.error().msg.find(c.mentions), std::string::npos) << s.error().msg;
    EXPECT_FALSE(t.rec.Meta.has_value());
  }
}

TEST(FlagBindingTest, RequiredKinds) {
  {
    Tree t(true);
    Status s = t.run({});
    ASSERT_FALSE(s.ok());
    // The missing flags are listed by name, not in registration order, which is title, count,
    // since.
    EXPECT_EQ(s.error().msg, R"(required flag(s) "count", "since", "title" not set)");
    // The parser refuses the line before the action starts, so no binding runs.
    EXPECT_FALSE(t.actionRan);
  }
  {
    Tree t(true);
    // An empty title satisfies the required check, since being given is what counts, and -3 is
    // read as the value of --count, not as a flag.
    ASSERT_TRUE(t.run({"--title", "", "--count", "-3", "--since", "2026-01-31T00:00:00Z"}).ok());
    EXPECT_EQ(t.rec.Title, "");
    EXPECT_EQ(t.rec.Count, -3);
    EXPECT_EQ(t.rec.Since, at("2026-01-31T00:00:00Z"));
  }
  {
    // The parser's required check passes; the time binding then fails like optTime's.
    Tree t(true);
    Status s = t.run({"--title", "x", "--count", "1", "--since", "soon"});
    ASSERT_FALSE(s.ok());
    EXPECT_TRUE(t.actionRan);
    EXPECT_EQ(s.error().msg, R"(--since: "soon" is not an RFC 3339 timestamp)");
  }
}

TEST(FlagBindingTest, HelpTextsCarryTheKindSuffix) {
  Tree t(true);
  EXPECT_EQ(t.flag("page").help(), "Page number");
  EXPECT_EQ(t.flag("state").help(), "State equals");
  // The boolean suffix repeats the flag's own name in both spellings.
  EXPECT_EQ(t.flag("active").help(), "Only the active ones (--active or --active=false)");
  EXPECT_EQ(t.flag("from").help(), "Created at on or after (RFC 3339, e.g. 2026-01-31T00:00:00Z)");
  EXPECT_EQ(t.flag("since").help(), "since (RFC 3339, e.g. 2026-01-31T00:00:00Z)");
  EXPECT_EQ(t.flag("tags").help(), "tags (repeat the flag for several values)");
  EXPECT_EQ(t.flag("meta").help(), "meta (JSON object)");
  EXPECT_EQ(t.flag("title").help(), "title");
  EXPECT_TRUE(t.flag("title").required() && t.flag("count").required() &&
              t.flag("since").required());
  EXPECT_FALSE(t.flag("page").required() || t.flag("from").required());
}

TEST(FlagBindingTest, OnSetRunsTheInnerBindingOnlyForAGivenFlag) {
  for (bool given : {false, true}) {
    Tree t;
    // The line is parsed first, because the binding asks the flag whether it was given.
    ASSERT_TRUE(
        t.run(given ? std::vector<std::string>{"--page", "0"} : std::vector<std::string>{}).ok());
    int calls = 0;
    const binding inner = [&] {
      ++calls;
      // The inner step always fails, so the outer result shows whether it ran: an error when
      // --page was given, success when it was not.
      return Status(Error::plain("inner ran"));
    };
    Status s = onSet(t.leaf(), "page", inner)();
    EXPECT_EQ(calls, given ? 1 : 0);
    EXPECT_EQ(s.ok(), !given);
    // An unknown flag name passes without running the failing inner step.
    EXPECT_TRUE(onSet(t.leaf(), "no-such-flag", inner)().ok());
  }
}

TEST(FlagBindingTest, CommandWithoutBindingsPassesThePrologue) {
  cli::Command bare("bare");
  // With no steps the loop has nothing to run, and the prologue reports success.
  EXPECT_TRUE(runBindings(Bindings(bare)).ok());
}

}  // namespace
}  // namespace tolvane::shell
