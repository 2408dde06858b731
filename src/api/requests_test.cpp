// The generated request builders of accounts, visits and sites, against the exact bytes the
// server must receive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/client.h"

namespace tolvane::api {
namespace {

// Calls value() on the result directly, so a malformed time in a test is a mistake in the test
// itself.
time::Time at(const char* text) {
  return time::parseRFC3339(text).value();
}

// The '+' of the time offset has to arrive as %2B, because a bare '+' in a query stands for a
// space, which is how "north gate" is written. Brackets in keys are escaped too, giving
// q%5B...%5D.
TEST(AccountsRequests, ListPutsParametersInRecordOrderUnderTheServerPath) {
  GetRestV1AccountsParams p;
  // Set in another order than the record's: the query follows the record.
  p.QS = "created_at desc";
  p.QCreatedAtGteq = at("2026-01-31T00:00:00+01:00");
  p.QNameSearch = "north gate";
  p.PerPage = 50;
  p.Page = 2;

  auto request = NewGetRestV1AccountsRequest("http://h/portal/", &p);

  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->url,
            "http://h/portal/rest/v1/accounts?page=2&per_page=50&q%5Bname_search%5D=north+gate&"
            "q%5Bcreated_at_gteq%5D=2026-01-31T00%3A00%3A00%2B01%3A00&q%5Bs%5D=created_at+desc");
  EXPECT_FALSE(request->body.has_value());
}

// Gives a value to each parameter the expected URL lists, so a key that is misspelt, dropped or
// out of place changes the whole string. It also pins that the grouping, the aggregate and the
// range stand ahead of the filters, with the sort last.
TEST(AccountsRequests, EveryFilterGoesOutUnderItsOwnKey) {
  GetRestV1AccountsAggregateParams p;
  p.GroupBy = "created_at:month";
  p.Aggregate = "count";
  p.RangeFrom = at("2026-01-01T00:00:00Z");
  p.RangeTo = at("2026-02-01T00:00:00Z");
  p.QIdEq = "a1";
  p.QEmailSearch = "e";
  p.QEmailEq = "x@y";
  p.QNameSearch = "n";
  p.QNameOrEmailSearch = "anna";
  p.QCreatedAtGteq = at("2026-01-01T00:00:00Z");
  p.QCreatedAtLteq = at("2026-01-02T00:00:00Z");
  p.QStateEq = GetRestV1AccountsAggregateParamsQStateEq{"active"};
  p.QS = "id asc";
  EXPECT_EQ(NewGetRestV1AccountsAggregateRequest("http://h/", &p)->url,
            "http://h/rest/v1/accounts/aggregate?group_by=created_at%3Amonth&aggregate=count&"
            "range_from=2026-01-01T00%3A00%3A00Z&range_to=2026-02-01T00%3A00%3A00Z&"
            "q%5Bid_eq%5D=a1&q%5Bemail_search%5D=e&q%5Bemail_eq%5D=x%40y&q%5Bname_search%5D=n&"
            "q%5Bname_or_email_search%5D=anna&q%5Bcreated_at_gteq%5D=2026-01-01T00%3A00%3A00Z&"
            "q%5Bcreated_at_lteq%5D=2026-01-02T00%3A00%3A00Z&q%5Bstate_eq%5D=active&"
            "q%5Bs%5D=id+asc");
}

// The record is passed by pointer and may be null, which must give the same URL as a record with
// nothing set, without a trailing '?'.
TEST(AccountsRequests, AbsentOrEmptyRecordSendsNoQuery) {
  GetRestV1AccountsParams empty;
  EXPECT_EQ(NewGetRestV1AccountsRequest("http://h/", &empty)->url, "http://h/rest/v1/accounts");
  EXPECT_EQ(NewGetRestV1AccountsRequest("http://h/", nullptr)->url, "http://h/rest/v1/accounts");
}

// A slash in the id must not start a new segment, and a dot id must not shorten the path:
// unescaped, ".." would resolve to the parent of "accounts". An empty id leaves the path ending in
// '/'.
TEST(AccountsRequests, GetStylesTheIdAsOnePathSegment) {
  struct Case {
    std::string id, url;
  };
  for (const auto& c : std::vector<Case>{
           {"a1", "http://h/rest/v1/accounts/a1"},
           {"A 7/1", "http://h/rest/v1/accounts/A%207%2F1"},
           {"..", "http://h/rest/v1/accounts/%2E%2E"},
           {".", "http://h/rest/v1/accounts/%2E"},
           {"", "http://h/rest/v1/accounts/"},
       }) {
    auto request = NewGetRestV1AccountsIdRequest("http://h/", c.id);
    ASSERT_TRUE(request.ok()) << c.id;
    EXPECT_EQ(request->url, c.url);
  }
}

// Checked with and without parameters, since a request that has no query of its own could
// otherwise inherit the server's "token=t".
TEST(AccountsRequests, ServerQueryAndFragmentNeverReachARequest) {
  GetRestV1AccountsParams p;
  p.Page = 1;
  EXPECT_EQ(NewGetRestV1AccountsRequest("http://h/base/?token=t#f", &p)->url,
            "http://h/base/rest/v1/accounts?page=1");
  EXPECT_EQ(NewGetRestV1AccountsIdRequest("http://h/base/?token=t", "a")->url,
            "http://h/base/rest/v1/accounts/a");
}

// `Active` is assigned first but must be written last. The second case leaves the sort out and
// uses false, so it also shows that a false flag is sent and not taken for absent.
TEST(VisitsRequests, ActiveComesAfterTheSortOrLastWithoutIt) {
  struct Case {
    std::optional<std::string> sort;
    bool active;
    std::string query;
  };
  for (const auto& c : std::vector<Case>{
           {"started_at desc", true, "q%5Bsite_id_eq%5D=s1&q%5Bs%5D=started_at+desc&active=true"},
           {std::nullopt, false, "q%5Bsite_id_eq%5D=s1&active=false"},
       }) {
    GetRestV1VisitsParams p;
    p.Active = c.active;
    p.QS = c.sort;
    p.QSiteIdEq = "s1";
    EXPECT_EQ(NewGetRestV1VisitsRequest("http://h/", &p)->url,
              "http://h/rest/v1/visits?" + c.query);
  }
}

// Assignments run roughly against the expected order, with `GroupBy` set last yet written first.
// The '&' inside "a&b" becomes %26 so that it cannot split the parameter, and the ".250" of the
// time shortens to ".25".
TEST(VisitsRequests, AggregateStartsWithGroupByAndEndsWithActive) {
  GetRestV1VisitsAggregateParams p;
  p.Active = true;
  p.QActorCont = "a&b";
  p.QOriginEq = "app";
  p.QStartedAtLteq = at("2026-03-01T08:30:00.250Z");
  p.GroupBy = "started_at:day";
  EXPECT_EQ(NewGetRestV1VisitsAggregateRequest("http://h/", &p)->url,
            "http://h/rest/v1/visits/aggregate?group_by=started_at%3Aday&q%5Bactor_cont%5D=a%26b&"
            "q%5Borigin_eq%5D=app&q%5Bstarted_at_lteq%5D=2026-03-01T08%3A30%3A00.25Z&active=true");
}

// The sort is assigned first and still goes out last, after both filters.
TEST(SitesRequests, ListSendsCountryCodeBeforeTheSort) {
  GetRestV1SitesParams p;
  p.QS = "name asc";
  p.QCountryCodeEq = "DE";
  p.QStateEq = GetRestV1SitesParamsQStateEq{"live"};
  EXPECT_EQ(NewGetRestV1SitesRequest("http://h/", &p)->url,
            "http://h/rest/v1/sites?q%5Bstate_eq%5D=live&q%5Bcountry_code_eq%5D=DE&"
            "q%5Bs%5D=name+asc");
}

// An update must tell "leave this alone" from "set this to false, zero or empty". Members that
// were never assigned stay out of the JSON, while falseAndZero and emptyName show that such values
// are sent.
TEST(SitesRequests, UpdateWritesOnlyPresentMembersInRecordOrder) {
  struct Case {
    // Labels the case in failure messages.
    const char* what;
    PutRestV1SitesId body;
    std::string json;
  };
  // Filled in another order than the JSON expects, so the output order can only come from the
  // builder.
  PutRestV1SitesId all;
  all.VisitDurationMinutes = 90;
  all.PresenceSignalsEnabled = true;
  all.Name = "North";
  all.EmptyGraceMinutes = 15;
  PutRestV1SitesId falseAndZero;
  falseAndZero.PresenceSignalsEnabled = false;
  falseAndZero.EmptyGraceMinutes = 0;
  PutRestV1SitesId emptyName;
  emptyName.Name = "";
  // The first case changes nothing and still sends "{}" as its body.
  for (const auto& c : std::vector<Case>{
           {"nothing", PutRestV1SitesId{}, "{}"},
           {"all", all,
            R"({"empty_grace_minutes":15,"name":"North","presence_signals_enabled":true,)"
            R"("visit_duration_minutes":90})"},
           {"false and zero", falseAndZero,
            R"({"empty_grace_minutes":0,"presence_signals_enabled":false})"},
           {"empty name", emptyName, R"({"name":""})"},
       }) {
    // The id holds a space to check that it is escaped as %20 in the path, not as the '+' used in
    // queries.
    auto request = NewPutRestV1SitesIdRequest("http://h/", "s 1", c.body);
    ASSERT_TRUE(request.ok()) << c.what;
    EXPECT_EQ(request->method, "PUT");
    EXPECT_EQ(request->url, "http://h/rest/v1/sites/s%201");
    EXPECT_EQ(request->body, c.json) << c.what;
    EXPECT_EQ(request->headers.values("Content-Type"),
              std::vector<std::string>{"application/json"});
  }
}

// "raw" is not valid JSON, which shows that this form passes the body through without encoding it.
// The id is still styled as one segment, so ".." becomes %2E%2E.
TEST(SitesRequests, RawBodyFormSendsTheGivenBytesAndContentType) {
  auto request = NewPutRestV1SitesIdRequestWithBody("http://h/", "..", "text/plain", "raw");
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->url, "http://h/rest/v1/sites/%2E%2E");
  EXPECT_EQ(request->body, "raw");
  EXPECT_EQ(request->headers.get("Content-Type"), "text/plain");
}

}  // namespace
}  // namespace tolvane::api
