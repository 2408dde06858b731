/*
 * Checks reference resolution on three levels: dot removal alone, the RFC's examples, and bases
 * and redirects of the kind an API client meets. Apart from the dot removal cases, the tests go
 * through the resolve helper, so they cover parse and toString as well as resolveReference.
 */
#include <gtest/gtest.h>

#include "platform/url/url.h"

namespace tolvane::url {
namespace {

// Returns the parse message in place of a URL when either input is refused, so a bad case shows up
// as a readable mismatch instead of a read of a missing value.
std::string resolve(std::string_view base, std::string_view ref) {
  Result<Url> b = parse(base);
  Result<Url> r = parse(ref);
  if (!b.ok()) return b.error().msg;
  if (!r.ok()) return r.error().msg;
  return resolveReference(b.value(), r.value()).toString();
}

TEST(RemoveDotSegments, Rfc3986Cases) {
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b/c/./../../g", "/a/g"},
      {"mid/content=5/../6", "mid/6"},
      {"/./a", "/a"},
      {"/a/.", "/a/"},
      {"/a/..", "/"},
      {"/../a", "/a"},
      {"../a", "a"},
      {".", ""},
      {"..", ""},
      {"/a/%2E%2E/b", "/a/%2E%2E/b"},  // escaped dots are no dot segments
      {"/v1.2/..x/.y", "/v1.2/..x/.y"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(removeDotSegments(in), want) << in;
}

TEST(ResolveReference, Rfc3986Examples) {
  // The last base segment, d;p, is replaced by a relative path, while ?y and #s keep it. Surplus
  // ../ steps stop at the root: /b/c/../../../g becomes /g.
  const std::string base = "http://a/b/c/d;p?q";
  const std::pair<std::string, std::string> cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"g/../h", "http://a/b/c/h"},
  };
  for (const auto& [ref, want] : cases) EXPECT_EQ(resolve(base, ref), want) << ref;
}

TEST(ResolveReference, OperationPathsAgainstTheApiBase) {
  struct Case {
    std::string base, ref, want;
  };
  // A base path ending in '/' keeps its last segment: /portal/ plus ./rest/v1/accounts merges to
  // /portal/./rest/v1/accounts, then loses the dot. The base's token query and top fragment do not
  // carry over, since the reference has a path.
  const Case cases[] = {
      {"https://h/portal/", "./rest/v1/accounts", "https://h/portal/rest/v1/accounts"},
      {"https://h/", "./rest/v1/sites/s-42/areas/A%207%2F1",
       "https://h/rest/v1/sites/s-42/areas/A%207%2F1"},
      {"https://h/base/?token=1#top", "./rest/v1/sites", "https://h/base/rest/v1/sites"},
      {"https://h:8443/", "./rest/v1/tenants/%2E%2E", "https://h:8443/rest/v1/tenants/%2E%2E"},
      {"https://h/", "./rest/v1/accounts/", "https://h/rest/v1/accounts/"},
      {"https://h", "./rest/v1/x", "https://h/rest/v1/x"},  // authority with empty path
      {"/", "./rest/v1/accounts", "/rest/v1/accounts"},     // a base made only of slashes
      {"https://u:p@h/", "./x", "https://u:p@h/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(c.base, c.ref), c.want) << c.base << c.ref;
}

TEST(ResolveReference, RedirectTargets) {
  EXPECT_EQ(resolve("http://127.0.0.1:8080/a/b?x", "/c?y"), "http://127.0.0.1:8080/c?y");
  // A reference starting with // takes only the scheme from the base.
  EXPECT_EQ(resolve("https://h/a/b", "//other:9/p"), "https://other:9/p");
  // A reference with its own scheme replaces everything, even when that moves from https to http.
  EXPECT_EQ(resolve("https://h/a/b", "http://localhost/z"), "http://localhost/z");
}

}  // namespace
}  // namespace tolvane::url
