// The shape every generated resource group must have, checked over the whole tree so that a
// resource added to the API description is held to the same rules.
#include "shell/commands/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"

namespace tolvane::shell {
namespace {

// Names come out in the order the command holds its children, which is what the sorting checks
// below rely on.
std::vector<std::string> names(const cli::Command& cmd) {
  std::vector<std::string> out;
  for (const auto& c : cmd.commands()) out.emplace_back(c->name());
  return out;
}

std::vector<std::string> flagNames(const cli::Command& cmd) {
  std::vector<std::string> out;
  for (const auto& f : cmd.flags().all()) out.push_back(f->name());
  return out;
}

// The size test comes first so that the subtraction cannot wrap around for a text shorter than the
// tail.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Position of a leaf's name in the fixed order: "aggregate" gives 0, "get" gives 3. A name outside
// the list gives 6, so such leaves belong after the known ones and may follow each other in any
// order.
int rank(const cli::Command& leaf) {
  static const std::vector<std::string> order = {"aggregate", "list",   "create",
                                                 "get",       "update", "delete"};
  auto it = std::find(order.begin(), order.end(), std::string(leaf.name()));
  return it == order.end() ? static_cast<int>(order.size()) : static_cast<int>(it - order.begin());
}

class CommandTree : public ::testing::Test {
 protected:
  void SetUp() override { addResourceCommands(root_, run_); }

  // Every leaf with the group it belongs to and whether that group is under `sites`.
  template <class F>
  void eachLeaf(F check) {
    for (const auto& group : root_.commands()) {
      for (const auto& child : group->commands()) {
        // A child with an action is a leaf of the top group itself. One without is taken for a
        // nested group, and its leaves are reported with that nested group and `true`. The flag
        // comes from the depth alone; the name `sites` is not looked at.
        if (child->hasAction()) {
          check(*group, *child, false);
          continue;
        }
        for (const auto& leaf : child->commands()) check(*child, *leaf, true);
      }
    }
  }

  // The stream and the run context are declared before the root so that they are destroyed after
  // it, since the leaves' actions read from the context.
  std::ostringstream out_;
  RunContext run_{out_, out_};
  cli::Command root_{"tolvane-cli"};
};

TEST_F(CommandTree, GroupsComeInNameOrderWithSitesLeavesBeforeItsGroups) {
  auto groups = names(root_);
  // Without this an empty tree would pass, as an empty list counts as sorted.
  ASSERT_FALSE(groups.empty());
  EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end())) << ::testing::PrintToString(groups);
  for (const auto& group : root_.commands()) {
    EXPECT_FALSE(group->hasAction()) << group->name();
    EXPECT_EQ(group->shortText().substr(0, 7), "Manage ") << group->name();
  }

  cli::Command* sites = root_.findCommand("sites");
  ASSERT_NE(sites, nullptr);
  std::vector<std::string> subgroups;
  bool seenGroup = false;
  // Once a nested group has been seen, a leaf that follows it fails. Only the nested groups must
  // be in name order; the leaves' own order is checked in the next test.
  for (const auto& child : sites->commands()) {
    if (child->hasAction()) {
      EXPECT_FALSE(seenGroup) << child->name() << " comes after a site-scoped group";
    } else {
      seenGroup = true;
      subgroups.emplace_back(child->name());
    }
  }
  EXPECT_TRUE(std::is_sorted(subgroups.begin(), subgroups.end()));
}

TEST_F(CommandTree, LeavesFollowTheChildOrderAndTakeOneArgumentExactlyWhenNamedWithId) {
  const cli::Command* lastGroup = nullptr;
  int previous = -1;
  eachLeaf([&](const cli::Command& group, const cli::Command& leaf, bool) {
    // The comparison starts again with each group. Within one, list (1), get (3), update (4)
    // passes, while get followed by list fails because 1 is below 3.
    if (&group != lastGroup) previous = -1;
    lastGroup = &group;
    EXPECT_GE(rank(leaf), previous) << group.name() << " " << leaf.use();
    previous = rank(leaf);
    const bool withId = endsWith(leaf.use(), " <id>");
    // A leaf without an ID argument must report -1, not 0.
    EXPECT_EQ(leaf.exactArgs(), withId ? 1 : -1) << group.name() << " " << leaf.use();
    EXPECT_TRUE(leaf.longText().empty());
  });
}

TEST_F(CommandTree, ListAndAggregateEndWithPagingFlagsAndSiteScopedLeavesWithSiteId) {
  int siteScoped = 0;
  eachLeaf([&](const cli::Command& group, const cli::Command& leaf, bool underSites) {
    SCOPED_TRACE(std::string(group.name()) + " " + leaf.use());
    auto flags = flagNames(leaf);
    if (underSites) {
      ++siteScoped;
      // A failed ASSERT leaves only this lambda, so the walk goes on with the next leaf.
      ASSERT_FALSE(flags.empty());
      EXPECT_EQ(flags.back(), "site-id");
      const cli::Flag* siteId = leaf.flags().lookup("site-id");
      EXPECT_TRUE(siteId->required());
      EXPECT_EQ(siteId->help(), "site id (required)");
      // Taken off so that the paging flags are last again and one tail check serves both kinds of
      // leaf.
      flags.pop_back();
    }
    std::vector<std::string> tail;
    if (leaf.name() == "list") tail = {"all", "filter", "sort"};
    if (leaf.name() == "aggregate") tail = {"filter", "sort"};
    if (!tail.empty()) {
      // Guards the iterator arithmetic below, which would otherwise start before the first flag.
      ASSERT_GE(flags.size(), tail.size());
      EXPECT_EQ(std::vector<std::string>(flags.end() - tail.size(), flags.end()), tail);
    } else {
      EXPECT_EQ(std::count(flags.begin(), flags.end(), "filter"), 0);
    }
  });
  cli::Command* sites = root_.findCommand("sites");
  bool sitesHasGroups = std::any_of(sites->commands().begin(), sites->commands().end(),
                                    [](const auto& c) { return !c->hasAction(); });
  // Leaves were counted under `sites` exactly when it has nested groups, so nested groups that are
  // all without leaves fail here.
  EXPECT_EQ(siteScoped > 0, sitesHasGroups);
}

}  // namespace
}  // namespace tolvane::shell
