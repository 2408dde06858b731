/*
 * Compares whole help and usage texts with literal layouts, so a change to any space, blank line
 * or sort order shows up. The first three tests use commands from TestTree. The last two build
 * their own roots for cases that tree lacks: hidden commands, long names, multi-line help and a
 * command with both an action and children.
 */
#include <gtest/gtest.h>

#include "cli/test_tree.h"

namespace tolvane::cli {
namespace {

using testing::TestTree;

// Each flag section computes its own column: help starts after 29 characters under Flags and after
// 24 under Global Flags. Of the defaults only "json" is shown; zero, false and empty ones leave no
// trace. The sort flag has two back-quoted parts, of which the first becomes the placeholder.
TEST(Help, LeafShowsPlaceholdersDefaultsAndGlobalFlags) {
  TestTree t;
  EXPECT_EQ(t.list->helpText(),
            "List sites\n"
            "\n"
            "Usage:\n"
            "  app sites list [flags]\n"
            "\n"
            "Flags:\n"
            "      --active               Only active\n"
            "      --filter stringArray   Raw filter\n"
            "  -h, --help                 help for list\n"
            "      --page int32           Page number\n"
            "      --ratio float32        Ratio\n"
            "      --sort <field> asc     Sort as <field> asc or <field> desc\n"
            "\n"
            "Global Flags:\n"
            "      --config string   config file\n"
            "      --format string   Output format (default \"json\")\n");
}

TEST(Help, UsageIsHelpWithoutTheDescription) {
  TestTree t;
  const std::string help = t.get->helpText();
  EXPECT_EQ(help, "Get a site\n\n" + t.get->usageText());
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(t.get->usageText().rfind("Usage:\n  app sites get <id> [flags]\n\nFlags:\n", 0), 0u);
}

// The group has no action, so the usage line with [flags] is absent. The tree adds list, get and
// create in that order, and the output must sort them. "create" is padded to 11 characters plus
// one space.
TEST(Help, GroupListsSortedCommandsAndPointsToTheirHelp) {
  TestTree t;
  EXPECT_EQ(t.group->helpText(),
            "Manage sites\n"
            "\n"
            "Usage:\n"
            "  app sites [command]\n"
            "\n"
            "Available Commands:\n"
            "  create      Create a site\n"
            "  get         Get a site\n"
            "  list        List sites\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for sites\n"
            "\n"
            "Global Flags:\n"
            "      --config string   config file\n"
            "      --format string   Output format (default \"json\")\n"
            "\n"
            "Use \"app sites [command] --help\" for more information about a command.\n");
}

TEST(Help, RootWithLongNamesHiddenCommandsAndNonZeroDefaults) {
  // The trailing spaces and newlines must be trimmed, leaving exactly one blank line before the
  // usage.
  Command root("app", "", "Long text.  \n\n");
  std::int32_t n = 0;
  float f = 0;
  bool b = false;
  std::string s;
  root.persistentFlags().addInt32("retries", &n, 3, "Retries");
  // With an empty help text the default still brings its own leading space, hence four spaces
  // before "(default 1.5)".
  root.persistentFlags().addFloat32("scale", &f, 1.5f, "");
  // The back quotes vanish, but a bool flag gets no placeholder from them.
  root.persistentFlags().addBool("verbose", &b, true, "Talk `more`");
  root.persistentFlags().addString("note", &s, "", "First line\nsecond line");
  // At 20 characters this name exceeds the minimum padding and sets the column for its siblings.
  // Its own child is not listed, since only direct children are.
  auto& longChild = root.addCommand(std::make_unique<Command>("interaction-requests", "Requests"));
  longChild.addCommand(std::make_unique<Command>("list", "List"));
  // An empty description leaves the padding at the end of the row, so the expected line has
  // trailing spaces.
  root.addCommand(std::make_unique<Command>("a", ""));
  root.addCommand(std::make_unique<Command>("secret", "Hidden")).setHidden(true);
  EXPECT_EQ(root.helpText(),
            "Long text.\n"
            "\n"
            "Usage:\n"
            "  app [command]\n"
            "\n"
            "Available Commands:\n"
            "  a                    \n"
            "  interaction-requests Requests\n"
            "\n"
            "Flags:\n"
            "  -h, --help            help for app\n"
            "      --note string     First line\n"
            "                        second line\n"
            "      --retries int32   Retries (default 3)\n"
            "      --scale float32    (default 1.5)\n"
            "      --verbose         Talk more (default true)\n"
            "\n"
            "Use \"app [command] --help\" for more information about a command.\n");
}

TEST(Help, CommandWithActionAndChildrenShowsBothUsageLines) {
  Command root("app");
  Command& both = root.addCommand(std::make_unique<Command>("run <x>", "Run"));
  // Having an action adds the [flags] usage line; the child adds the [command] line, which shows
  // "run" without "<x>".
  both.setAction([](Command&, const std::vector<std::string>&) { return Status::success(); });
  both.addCommand(std::make_unique<Command>("sub", "Sub"));
  EXPECT_EQ(both.usageText(),
            "Usage:\n"
            "  app run <x> [flags]\n"
            "  app run [command]\n"
            "\n"
            "Available Commands:\n"
            "  sub         Sub\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for run\n"
            "\n"
            "Use \"app run [command] --help\" for more information about a command.\n");
}

}  // namespace
}  // namespace tolvane::cli
