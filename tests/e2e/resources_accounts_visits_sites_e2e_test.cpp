// accounts, visits and sites end to end: the built program against the recording portal
// stand-in. Flags are given in another order than the records' so that the wire order is seen
// to follow the record, never the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"
#include "tests/support/sent_requests.h"

namespace tolvane::testing {
namespace {

TEST(AccountsVisitsSitesE2E, ListQueryFollowsTheRecordUnderTheApiUrlPath) {
  expectSent({{{"accounts", "list", "--s", "created_at desc", "--created-at-gteq",
                "2026-01-31T00:00:00+01:00", "--name-search", "north gate", "--per-page", "50",
                "--page", "2"},
               "GET",
               "/portal/rest/v1/accounts?page=2&per_page=50&q%5Bname_search%5D=north+gate&"
               "q%5Bcreated_at_gteq%5D=2026-01-31T00%3A00%3A00%2B01%3A00&q%5Bs%5D=created_at+desc",
               nullptr}},
             "/portal/");
}

// Whether a filter is sent depends on the flag being present, not on its value: an empty
// --email-eq still yields "q[email_eq]=" and --offset 0 yields "offset=0". State values pass
// through unchecked, and the extra words after list are ignored. The aggregate row also pins time
// rewriting, where "00:00:00.000Z" loses its zero fraction.
TEST(AccountsVisitsSitesE2E, AccountsRequests) {
  // An id is escaped so that it stays one path segment: "A 7/1" becomes "A%207%2F1", with %20 for
  // the space where the query uses a plus. The id ".." becomes "%2E%2E", since a bare dot segment
  // could be resolved away and the request would then name another resource. An empty id leaves
  // the trailing slash.
  expectSent({
      {{"accounts", "list"}, "GET", "/rest/v1/accounts", nullptr},
      {{"accounts", "list", "extra", "words", "--name-or-email-search", "anna"},
       "GET",
       "/rest/v1/accounts?q%5Bname_or_email_search%5D=anna",
       nullptr},
      {{"accounts", "list", "--state-eq", "whatever it is", "--email-eq", "", "--id-eq", "a&b=c",
        "--offset", "0"},
       "GET",
       "/rest/v1/accounts?offset=0&q%5Bid_eq%5D=a%26b%3Dc&q%5Bemail_eq%5D=&"
       "q%5Bstate_eq%5D=whatever+it+is",
       nullptr},
      {{"accounts", "aggregate", "--s", "id asc", "--state-eq", "active", "--created-at-lteq",
        "2026-02-01T00:00:00.000Z", "--email-search", "x@y", "--range-to", "2026-02-01T00:00:00Z",
        "--aggregate", "count", "--group-by", "created_at:month"},
       "GET",
       "/rest/v1/accounts/aggregate?group_by=created_at%3Amonth&aggregate=count&"
       "range_to=2026-02-01T00%3A00%3A00Z&q%5Bemail_search%5D=x%40y&"
       "q%5Bcreated_at_lteq%5D=2026-02-01T00%3A00%3A00Z&q%5Bstate_eq%5D=active&q%5Bs%5D=id+asc",
       nullptr},
      {{"accounts", "get", "A 7/1"}, "GET", "/rest/v1/accounts/A%207%2F1", nullptr},
      {{"accounts", "get", ".."}, "GET", "/rest/v1/accounts/%2E%2E", nullptr},
      {{"accounts", "get", ""}, "GET", "/rest/v1/accounts/", nullptr},
  });
}

// The active member stands outside the q[...] group and follows even the sort. It has three
// outcomes: --active gives "active=true", --active=false gives "active=false", and without the
// flag nothing is sent. The aggregate row shows a fraction trimmed, not dropped: ".250Z" becomes
// ".25Z".
TEST(AccountsVisitsSitesE2E, VisitsSendActiveLastAndOnlyWhenGiven) {
  expectSent({
      {{"visits", "list", "--active", "--s", "started_at desc", "--site-id-eq", "s1"},
       "GET",
       "/rest/v1/visits?q%5Bsite_id_eq%5D=s1&q%5Bs%5D=started_at+desc&active=true",
       nullptr},
      {{"visits", "list", "--active=false", "--origin-cont", "app"},
       "GET",
       "/rest/v1/visits?q%5Borigin_cont%5D=app&active=false",
       nullptr},
      // A separate "false" is a positional argument, which list ignores.
      {{"visits", "list", "--active", "false"}, "GET", "/rest/v1/visits?active=true", nullptr},
      {{"visits", "list", "--actor-eq", "bob"},
       "GET",
       "/rest/v1/visits?q%5Bactor_eq%5D=bob",
       nullptr},
      {{"visits", "aggregate", "--active", "--started-at-gteq", "2026-03-01T08:30:00.250Z",
        "--group-by", "started_at:day"},
       "GET",
       "/rest/v1/visits/aggregate?group_by=started_at%3Aday&"
       "q%5Bstarted_at_gteq%5D=2026-03-01T08%3A30%3A00.25Z&active=true",
       nullptr},
  });
}

TEST(AccountsVisitsSitesE2E, SitesRequests) {
  expectSent({
      {{"sites", "list", "--s", "name asc", "--country-code-eq", "DE", "--time-zone-cont", "Eur"},
       "GET",
       "/rest/v1/sites?q%5Btime_zone_cont%5D=Eur&q%5Bcountry_code_eq%5D=DE&q%5Bs%5D=name+asc",
       nullptr},
      {{"sites", "aggregate", "--name-cont", "Nord", "--group-by", "state"},
       "GET",
       "/rest/v1/sites/aggregate?group_by=state&q%5Bname_cont%5D=Nord",
       nullptr},
      {{"sites", "get", "s#1"}, "GET", "/rest/v1/sites/s%231", nullptr},
      {{"sites", "update", "s1"}, "PUT", "/rest/v1/sites/s1", "{}"},
      {{"sites", "update", "s1", "--name", ""}, "PUT", "/rest/v1/sites/s1", R"({"name":""})"},
      {{"sites", "update", "s1", "--presence-signals-enabled=false", "--empty-grace-minutes", "0"},
       "PUT",
       "/rest/v1/sites/s1",
       R"({"empty_grace_minutes":0,"presence_signals_enabled":false})"},
      {{"sites", "update", "s1", "--presence-signals-enabled"},
       "PUT",
       "/rest/v1/sites/s1",
       R"({"presence_signals_enabled":true})"},
      {{"sites", "update", ".", "--visit-duration-minutes", "-5", "--presence-signals-enabled",
        "--name", "Hall <B>", "--empty-grace-minutes", "0x10"},
       "PUT",
       "/rest/v1/sites/%2E",
       R"({"empty_grace_minutes":16,"name":"Hall \u003cB\u003e","presence_signals_enabled":true,)"
       R"("visit_duration_minutes":-5})"},
  });
}

TEST(AccountsVisitsSitesE2E, AllPagesRepeatEveryFilterAndReplaceThePage) {
  PortalStub stub;
  // The X-Next-Page header is what makes the program ask again; the second reply has none, which
  // ends the walk.
  stub.enqueue({.status = 200, .headers = {{"X-Next-Page", "2"}}, .body = R"([{"id":"v1"}])"});
  stub.enqueue({.status = 200, .body = R"([{"id":"v2"}])"});
  const auto r =
      runCli({"visits", "list", "--all", "--page", "7", "--active", "--site-id-eq", "s1"},
             configuredFor(stub.baseUrl()));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The two one-element pages are printed as a single indented array, not as two arrays one after
  // the other.
  EXPECT_EQ(r.out, "[\n  {\n    \"id\": \"v1\"\n  },\n  {\n    \"id\": \"v2\"\n  }\n]\n");
  const auto got = stub.requests();
  // Fatal on purpose: with fewer than two requests the indexing below would read past the end of
  // the vector.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].target, "/rest/v1/visits?page=1&q%5Bsite_id_eq%5D=s1&active=true");
  EXPECT_EQ(got[1].target, "/rest/v1/visits?page=2&q%5Bsite_id_eq%5D=s1&active=true");
}

TEST(AccountsVisitsSitesE2E, MistakesStopBeforeAnythingIsSent) {
  struct Case {
    Args args;
    std::string firstLine;
  };
  // Two rows give two mistakes at once and so fix which is reported. An unknown flag wins over a
  // bad timestamp typed before it. Of two bad timestamps, --started-at-gteq is named although
  // --started-at-lteq was typed first, so the check follows the record's order.
  const std::vector<Case> cases = {
      {{"accounts", "get"}, "Error: accepts 1 arg(s), received 0"},
      {{"sites", "update", "a", "b"}, "Error: accepts 1 arg(s), received 2"},
      {{"accounts", "aggregate", "--page", "1"}, "Error: unknown flag: --page"},
      {{"visits", "list", "--started-at-gteq", "yesterday", "--created", "x"},
       "Error: unknown flag: --created"},
      {{"visits", "list", "--started-at-lteq", "later", "--started-at-gteq", "yesterday"},
       "Error: --started-at-gteq: \"yesterday\" is not an RFC 3339 timestamp"},
      {{"sites", "update", "s1", "--empty-grace-minutes", "abc"},
       "Error: invalid argument \"abc\" for \"--empty-grace-minutes\" flag: "},
  };
  PortalStub stub;
  const auto opts = configuredFor(stub.baseUrl());
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const auto r = runCli(c.args, opts);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Comparing a prefix lets the integer row stop at "flag: " and leave the parser's own reason
    // open.
    EXPECT_EQ(r.err.substr(0, c.firstLine.size()), c.firstLine) << r.err;
  }
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST(AccountsVisitsSitesE2E, ServerErrorStatusBecomesTheExitStatus) {
  PortalStub stub;
  stub.on("GET", "/rest/v1/sites/missing",
          {.status = 404, .body = R"({"error_code":404,"message":"Site not found"})"});
  const auto r = runCli({"sites", "get", "missing"}, configuredFor(stub.baseUrl()));
  // An API 404 ends with status 4, which a script can tell from the status 1 of the command-line
  // mistakes above.
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Error: API error 404: Site not found\n"), std::string::npos) << r.err;
}

TEST(AccountsVisitsSitesE2E, HelpShowsTheCommandsAndTheDepartingHelpTexts) {
  const auto accounts = runCli({"accounts", "--help"});
  EXPECT_EQ(accounts.status, 0);
  // The wording is matched to the letter, "Get a account" included, so rewording a help text means
  // changing this string too.
  EXPECT_NE(accounts.out.find("  aggregate   Aggregate accounts\n"
                              "  get         Get a account\n"
                              "  list        List accounts\n"),
            std::string::npos)
      << accounts.out;

  const auto sites = runCli({"sites", "--help"});
  EXPECT_NE(sites.out.find("  update           Update a site\n"), std::string::npos) << sites.out;

  const auto list = runCli({"accounts", "list", "--help"});
  EXPECT_NE(list.out.find("      --name-or-email-search string   Name or Email match, through the "
                          "search index: the matches are unioned, not intersected\n"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("--s <field> asc                 Sort as <field> asc or <field> desc. "
                          "Sortable: id, created_at, state.\n"),
            std::string::npos)
      << list.out;
  EXPECT_NE(list.out.find("--created-at-gteq string        Created at on or after (RFC 3339, "
                          "e.g. 2026-01-31T00:00:00Z)\n"),
            std::string::npos)
      << list.out;

  const auto visits = runCli({"visits", "aggregate", "--help"});
  EXPECT_NE(visits.out.find("Only the visits running now (true) (--active or --active=false)\n"),
            std::string::npos)
      << visits.out;
  // Aggregates have no pages to walk, so --all must be missing from their help while --sort
  // remains.
  EXPECT_EQ(visits.out.find("--all"), std::string::npos);
  EXPECT_NE(visits.out.find("--sort <field> asc"), std::string::npos);

  const auto update = runCli({"sites", "update", "--help"});
  EXPECT_NE(update.out.find("Usage:\n  tolvane-cli sites update <id> [flags]\n"), std::string::npos)
      << update.out;
  EXPECT_NE(update.out.find("--presence-signals-enabled       presence signals enabled "
                            "(--presence-signals-enabled or --presence-signals-enabled=false)\n"),
            std::string::npos)
      << update.out;
  EXPECT_EQ(update.out.find("--filter"), std::string::npos);
}

}  // namespace
}  // namespace tolvane::testing
