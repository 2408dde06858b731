// --all, --filter and --sort through the built program against the recording portal stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

// Checks how listing options turn into request targets and how the answers to several pages turn
// into one output. Each test that expects requests gives the stub its answers before runCli and
// reads what was recorded afterwards. The X-Next-Page header of an answer decides whether another
// page is asked for. Runs that fail must leave stdout empty.
RunOptions configuredFor(const PortalStub& stub) {
  RunOptions opts;
  opts.env["TOLVANE_API_URL"] = stub.baseUrl();
  opts.env["TOLVANE_API_KEY"] = "k";
  return opts;
}

TEST(PagingE2E, AllFollowsThePagesOverOneConnection) {
  PortalStub stub;
  stub.enqueue({.headers = {{"X-Next-Page", "2"}}, .body = R"([{"id":"a"}])"});
  // The spaces around the 3 must not matter: the next request still has to ask for page=3.
  stub.enqueue({.headers = {{"X-Next-Page", " 3 "}}, .body = R"([{"id":"b"},{"id":"c"}])"});
  // An empty last page adds nothing, so the output is a single array of three records.
  stub.enqueue({.body = "[]"});
  const auto r =
      runCli({"accounts", "list", "--all", "--page", "7", "--per-page", "2"}, configuredFor(stub));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "[\n  {\n    \"id\": \"a\"\n  },\n  {\n    \"id\": \"b\"\n  },\n  {\n    \"id\": "
            "\"c\"\n  }\n]\n");
  const auto sent = stub.requests();
  ASSERT_EQ(sent.size(), 3u);
  const std::string userAgent = programUserAgent();
  for (int i = 0; i < 3; ++i) {
    // Paging starts at 1 although --page 7 was given, while --per-page 2 is kept on each request.
    EXPECT_EQ(sent[i].target, "/rest/v1/accounts?page=" + std::to_string(i + 1) + "&per_page=2");
    EXPECT_EQ(sent[i].header("User-Agent"), userAgent);
    EXPECT_EQ(sent[i].header("Accept-Encoding"), programAcceptEncoding());
  }
  // All three requests have to reuse the first connection.
  EXPECT_EQ(stub.acceptedConnections(), 1);
}

TEST(PagingE2E, TruncatedListingPrintsNothingAndExitsWithOne) {
  PortalStub stub;
  stub.enqueue({.headers = {{"X-Next-Page", "2"}}, .body = "[1,2]"});
  // This answer also offers page 3, but the truncation mark must stop the run, hence two requests.
  // The message counts 2 + 1 = 3 records.
  stub.enqueue({.headers = {{"X-Search-Truncated", "True"}, {"X-Next-Page", "3"}}, .body = "[3]"});
  const auto r = runCli({"accounts", "list", "--all", "--email-search", "a"}, configuredFor(stub));
  const std::string msg =
      "the search index stopped collecting candidates before the other filters ran, so this "
      "listing is incomplete however far it pages (3 records fetched). Narrow the search term "
      "rather than paging on.";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error: " + msg + "\n", 0), 0u) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - msg.size() - 1), msg + "\n");
  EXPECT_EQ(stub.requestCount(), 2u);
}

TEST(PagingE2E, RawFilterAndSortReachTheWireReencoded) {
  PortalStub stub;
  stub.handle([](const RecordedRequest&) { return StubResponse{.body = "[]"}; });
  // The filter splits at its first equals sign, so name_cont gets the value a=b, sent as a%3Db. Of
  // the two sort orders, --sort wins over --s and only "id desc" is sent.
  const auto r = runCli({"accounts", "list", "--sort", "id desc", "--filter", "name_cont=a=b",
                         "--s", "name asc", "--per-page", "5"},
                        configuredFor(stub));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[]\n");
  ASSERT_EQ(stub.requestCount(), 1u);
  EXPECT_EQ(stub.requests()[0].target,
            "/rest/v1/accounts?per_page=5&q%5Bname_cont%5D=a%3Db&q%5Bs%5D=id+desc");
}

TEST(PagingE2E, FilterWithoutEqualsSendsNothing) {
  PortalStub stub;
  const auto r = runCli({"accounts", "aggregate", "--filter", "oops"}, configuredFor(stub));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error: --filter \"oops\": expected <field>_<predicate>=<value>\n", 0), 0u)
      << r.err;
  // The stub was given no answer, as the bad filter must be refused before any request goes out.
  EXPECT_EQ(stub.requestCount(), 0u);
}

}  // namespace
}  // namespace tolvane::testing
