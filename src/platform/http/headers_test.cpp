/*
 * Pins down how header lookup, replacement and removal treat case, order and empty values, and
 * what the status text table returns.
 */
#include <gtest/gtest.h>

#include "platform/http/http.h"

namespace tolvane::http {
namespace {

using Fields = std::vector<Headers::Field>;

TEST(Headers, NamesMatchWithoutCaseAndOrderIsKept) {
  Headers h;
  h.add("Accept", "a");
  h.add("X-Next-Page", "2");
  h.add("accept", "b");
  // Both spellings of Accept are one name; `get` returns the first value added.
  EXPECT_EQ(h.get("ACCEPT"), "a");
  EXPECT_EQ(h.values("Accept"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(h.has("x-next-page"));
  EXPECT_EQ(h.get("Missing"), "");
  EXPECT_FALSE(h.has("Missing"));

  h.set("ACCEPT", "json");  // replaces every value, in the first one's place
  // The spelling "Accept" from the first add survives, although `set` was given "ACCEPT".
  EXPECT_EQ(h.all(), (Fields{{"Accept", "json"}, {"X-Next-Page", "2"}}));
  h.set("Authorization", "Bearer k");
  EXPECT_EQ(h.all().back(), (Headers::Field{"Authorization", "Bearer k"}));

  h.remove("x-NEXT-page");
  EXPECT_EQ(h.all(), (Fields{{"Accept", "json"}, {"Authorization", "Bearer k"}}));
}

TEST(Headers, EmptyValueIsPresent) {
  Headers h;
  h.set("X-Next-Page", "");
  // `get` returns "" for both an empty and a missing field, so only `has` and `values` can tell
  // them apart.
  EXPECT_TRUE(h.has("X-Next-Page"));
  EXPECT_EQ(h.values("X-Next-Page"), std::vector<std::string>{""});
}

TEST(StandardStatusText, KnownAndUnknownCodes) {
  EXPECT_EQ(standardStatusText(404), "Not Found");
  EXPECT_EQ(standardStatusText(204), "No Content");
  EXPECT_EQ(standardStatusText(422), "Unprocessable Entity");
  // A code without a standard phrase gives an empty text, not an error.
  EXPECT_EQ(standardStatusText(599), "");
}

}  // namespace
}  // namespace tolvane::http
