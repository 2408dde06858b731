/*
 * Tests the distance by itself, then the suggestions over a small root whose names are near each
 * other and include a hidden one.
 */
#include "cli/suggestions.h"

#include <gtest/gtest.h>

namespace tolvane::cli {
namespace {

// Swapping two neighbouring letters counts as two edits, so "versoin" is just within the limit for
// suggestions.
TEST(EditDistance, CountsInsertionsDeletionsAndSubstitutionsIgnoringCase) {
  EXPECT_EQ(editDistanceIgnoringCase("version", "version"), 0u);
  EXPECT_EQ(editDistanceIgnoringCase("VERSION", "version"), 0u);
  EXPECT_EQ(editDistanceIgnoringCase("versoin", "version"), 2u);
  EXPECT_EQ(editDistanceIgnoringCase("vresion", "version"), 2u);
  EXPECT_EQ(editDistanceIgnoringCase("sitse", "sites"), 2u);
  EXPECT_EQ(editDistanceIgnoringCase("", "abc"), 3u);
  EXPECT_EQ(editDistanceIgnoringCase("kitten", "sitting"), 3u);
}

TEST(Suggestions, NearOrPrefixNamesOfVisibleCommandsSorted) {
  Command root("app");
  for (const char* name : {"version", "visits", "sites", "site-groups", "update"}) {
    root.addCommand(std::make_unique<Command>(name));
  }
  // "VERS" is a prefix of this name too, so only its being hidden keeps it out.
  root.addCommand(std::make_unique<Command>("versions-hidden")).setHidden(true);
  using V = std::vector<std::string>;
  EXPECT_EQ(suggestionsFor(root, "versoin"), V{"version"});
  EXPECT_EQ(suggestionsFor(root, "VERS"), V{"version"});
  // "sites" is one edit away and "site-groups" matches by prefix; '-' sorts before 's'.
  EXPECT_EQ(suggestionsFor(root, "site"), (V{"site-groups", "sites"}));
  EXPECT_EQ(suggestionsFor(root, "frobnicate"), V{});
  EXPECT_EQ(suggestionsFor(root, "Updaet"), V{"update"});
}

}  // namespace
}  // namespace tolvane::cli
