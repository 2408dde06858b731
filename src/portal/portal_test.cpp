/*
 * Sends requests straight to Portal::handle() and checks the status, error reason, body and
 * headers that come back, so no HTTP server is needed. Most tests go through the fixture's call(),
 * which uses a portal opened before each test with a fixed key and a fixed seeding time. That
 * makes seeded ids and counts such as account-250 predictable enough to be written as literals.
 * Several tests walk the tables behind routes() and kinds() instead of naming paths, so a new
 * route or column comes under test without an edit here. The tests that need a database file open
 * portals of their own and remove the file at the end.
 */
#include "portal/portal.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <cstdio>
#include <map>
#include <set>

#include "platform/json/json.h"
#include "portal/records.h"
#include "portal/schema.h"
#include "portal/values.h"

namespace tolvane::portal {
namespace {

// The portal serves every operation of the API description, and nothing else.
TEST(PortalRoutes, AreTheOperationsOfTheDescription) {
  // LoadFile throws when the file can't be read, which fails the test. Each key under a path is
  // taken as a method, so a path-level key such as "parameters" would come out as an operation and
  // break the comparison.
  const YAML::Node doc = YAML::LoadFile(TOLVANE_SOURCE_DIR "/api/portal.openapi.yaml");
  std::set<std::string> described, served;
  for (const auto& path : doc["paths"]) {
    for (const auto& op : path.second) {
      std::string method = op.first.as<std::string>();
      // The inner cast is needed because toupper() is undefined for a negative char. "get" becomes
      // "GET", the form the route table uses.
      for (auto& c : method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      described.insert(method + " " + path.first.as<std::string>());
    }
  }
  for (const auto& r : routes()) served.insert(std::string(r.method) + " " + std::string(r.path));
  EXPECT_EQ(served, described);
  // Two empty sets are equal, so without this check a description with no paths and an empty route
  // table would pass.
  EXPECT_FALSE(described.empty());
}

// gtest builds a new fixture object for each test, so SetUp() opens portal_ anew and call()
// without a portal argument talks to that one. The static helpers only read a Response and work
// for an answer from another portal too.
class PortalTest : public ::testing::Test {
 protected:
  void SetUp() override { portal_ = start({}); }

  // Takes the caller's options (a file, a search limit) but overwrites the key and the seeding
  // time, so call() can authenticate to whatever portal it returns.
  static std::unique_ptr<Portal> start(PortalOptions o) {
    o.apiKey = "k";
    o.seedNow = *epochSeconds("2026-06-01T00:00:00Z");
    auto p = Portal::open(o);
    // EXPECT, not ASSERT: the ASSERT macros return void and can't be used in a function that
    // returns a value.
    EXPECT_TRUE(p.ok()) << p.error().msg;
    return std::move(p).value();
  }

  // A null p means the fixture's portal. The header is always "Bearer k", so a portal opened
  // without start() has to be asked through handle() with its own key.
  Response call(const std::string& method, const std::string& path, QueryPairs query = {},
                std::string body = "", Portal* p = nullptr) {
    Request r{method, path, std::move(query), "Bearer k", std::move(body)};
    return (p != nullptr ? p : portal_.get())->handle(r);
  }

  // An unparsable body is recorded as a failure with its text and gives a default Value, on which
  // the caller's next look-up then works.
  static json::Value body(const Response& r) {
    auto v = json::parse(r.body);
    EXPECT_TRUE(v.ok()) << r.body;
    return v ? std::move(v).value() : json::Value();
  }
  static std::string reason(const Response& r) { return errorText(r, "reason"); }
  static std::string message(const Response& r) { return errorText(r, "message"); }
  // Gives "" when the body is not an object, lacks the member or holds a non-string there, so a
  // successful answer compares unequal to an expected reason instead of crashing the test.
  static std::string errorText(const Response& r, const char* name) {
    const json::Value v = body(r);
    const json::Value* m = v.isObject() ? v.object().find(name) : nullptr;
    return m != nullptr && m->isString() ? m->string() : "";
  }
  // The first header with exactly this name, case included. "" stands for an absent header, which
  // the paging loops take as the end of the list.
  static std::string header(const Response& r, const std::string& name) {
    for (const auto& [n, v] : r.headers)
      if (n == name) return v;
    return "";
  }
  // Keeps the order of the list. The look-up is not checked for null, so use it only for lists
  // whose records all have a string name.
  static std::vector<std::string> names(const Response& r) {
    std::vector<std::string> out;
    // Named so that the parsed value outlives the loop over its array.
    const json::Value list = body(r);
    for (const auto& rec : list.array()) out.push_back(rec.object().find("name")->string());
    return out;
  }

  std::unique_ptr<Portal> portal_;
};

// Each header is one step away from the accepted "Bearer k": empty, scheme alone, key in the wrong
// case, scheme in the wrong case, key without scheme, and a trailing space. The comparison has to
// be exact to refuse them all.
TEST_F(PortalTest, OnlyTheBearerKeyGetsIn) {
  for (const char* auth : {"", "Bearer", "Bearer K", "bearer k", "k", "Bearer k "}) {
    // Built by hand because call() always sends the right key.
    const Response r = portal_->handle(Request{"GET", "/rest/v1/sites", {}, auth, ""});
    EXPECT_EQ(r.status, 401) << auth;
    EXPECT_EQ(reason(r), "unauthenticated") << auth;
  }
  EXPECT_EQ(call("GET", "/rest/v1/sites").status, 200);
}

// One row for each way to go wrong. q[population_eq] and q[name_startswith] share a reason but
// fail in different places: the first splits into a field the kind lacks, the second into a
// predicate that does not exist. q[created_at_cont] names a real field and a real predicate that
// do not go together, hence filter_unavailable. The hourly window from 1900 would need over a
// million buckets by 2026.
TEST_F(PortalTest, RefusalsNameTheirReason) {
  struct Case {
    std::string method, path;
    QueryPairs query;
    int status;
    std::string reason;
  } cases[] = {
      {"GET", "/rest/v1/sites", {{"q[population_eq]", "1"}}, 422, "filter_unknown"},
      {"GET", "/rest/v1/sites", {{"q[name_startswith]", "a"}}, 422, "filter_unknown"},
      {"GET", "/rest/v1/sites", {{"q[]", "a"}}, 422, "filter_unknown"},
      {"GET", "/rest/v1/sites", {{"q[created_at_cont]", "2026"}}, 422, "filter_unavailable"},
      {"GET", "/rest/v1/network_devices", {{"q[known_gteq]", "1"}}, 422, "filter_unavailable"},
      {"GET", "/rest/v1/floors", {{"q[level_eq]", "third"}}, 422, "filter_value_unknown"},
      {"GET", "/rest/v1/network_devices", {{"q[known_eq]", "yes"}}, 422, "filter_value_unknown"},
      {"GET",
       "/rest/v1/accounts",
       {{"q[created_at_gteq]", "yesterday"}},
       422,
       "filter_value_unknown"},
      {"GET", "/rest/v1/sites", {{"q[s]", "population desc"}}, 422, "sort_field_unknown"},
      // A field that exists but is not sortable.
      {"GET", "/rest/v1/areas", {{"q[s]", "city asc"}}, 422, "sort_field_unknown"},
      {"GET", "/rest/v1/sites", {{"q[s]", "name sideways"}}, 422, "sort_field_unknown"},
      {"GET", "/rest/v1/sites", {{"q[name_search]", "x"}}, 422, "search_field_unknown"},
      {"GET", "/rest/v1/sites", {{"page", "0"}}, 422, "parameter_invalid"},
      {"GET", "/rest/v1/sites", {{"per_page", "ten"}}, 422, "parameter_invalid"},
      {"GET", "/rest/v1/sites", {{"offset", "-1"}}, 422, "parameter_invalid"},
      {"GET", "/rest/v1/visits", {{"active", "maybe"}}, 422, "parameter_invalid"},
      {"GET",
       "/rest/v1/visits/aggregate",
       {{"group_by", "started_at:fortnight"}},
       422,
       "group_by_unknown"},
      {"GET", "/rest/v1/visits/aggregate", {{"group_by", "origin:day"}}, 422, "group_by_unknown"},
      {"GET", "/rest/v1/visits/aggregate", {{"aggregate", "sum:origin"}}, 422, "aggregate_unknown"},
      {"GET",
       "/rest/v1/visits/aggregate",
       {{"aggregate", "median:started_at"}},
       422,
       "aggregate_unknown"},
      {"GET",
       "/rest/v1/visits/aggregate",
       {{"group_by", "started_at:hour"}, {"range_from", "1900-01-01T00:00:00Z"}},
       422,
       "range_too_large"},
      {"GET", "/rest/v1/events/event-1", {{"include", "site,weather"}}, 422, "include_unknown"},
      {"GET",
       "/rest/v1/webhook_endpoints/webhook-endpoint-1/deliveries",
       {{"cursor", "abc"}},
       422,
       "cursor_invalid"},
      {"GET", "/rest/v1/sites/site-99", {}, 404, "record_not_found"},
      {"GET", "/rest/v1/sites/site-99/areas", {}, 404, "record_not_found"},
      // A record of another site is not found through this one.
      {"GET", "/rest/v1/sites/site-2/areas/area-1", {}, 404, "record_not_found"},
      {"GET", "/rest/v1/planets", {}, 404, "route_not_found"},
      {"PATCH", "/rest/v1/sites/site-1", {}, 405, "method_not_allowed"},
  };
  for (const auto& c : cases) {
    const Response r = call(c.method, c.path, c.query);
    EXPECT_EQ(r.status, c.status) << c.path << " " << r.body;
    EXPECT_EQ(reason(r), c.reason) << c.path << " " << r.body;
    // Only the presence of a message is checked here; the tests on null and on paging pin down
    // exact wording.
    EXPECT_NE(body(r).object().find("message"), nullptr);
  }
}

// The rows go from bodies that do not parse (cut short, a byte that is not UTF-8, 5000 nested
// arrays), through wrong or missing members, to a well-formed body that names a zone which does
// not exist. The first eight rows post to tenants, the list compared before and after.
TEST_F(PortalTest, BodiesAreCheckedBeforeAnythingIsStored) {
  struct Case {
    std::string path, body;
    int status;
    std::string reason;
  } cases[] = {
      {"/rest/v1/tenants", "{\"name\":", 422, "body_invalid"},
      {"/rest/v1/tenants", "[\"name\"]", 422, "body_invalid"},
      {"/rest/v1/tenants", "{\"name\":\"\xff\"}", 422, "body_invalid"},
      {"/rest/v1/tenants", std::string(5000, '[') + std::string(5000, ']'), 422, "body_invalid"},
      {"/rest/v1/tenants", "{}", 422, "body_member_missing"},
      {"/rest/v1/tenants", R"({"name":"A","size":3})", 422, "body_member_unknown"},
      {"/rest/v1/tenants", R"({"name":7})", 422, "body_value_invalid"},
      {"/rest/v1/tenants", R"({"name":null})", 422, "body_value_invalid"},
      {"/rest/v1/sites/site-1/floors", R"({"name":"F","building_id":"building-1","level":1.5})",
       422, "body_value_invalid"},
      {"/rest/v1/rental_agreements",
       R"({"name":"L","tenant_id":"tenant-1","unit_id":"unit-1","starts_at":"soon"})", 422,
       "body_value_invalid"},
      {"/rest/v1/webhook_endpoints", R"({"url":"u","event_types":["a",1]})", 422,
       "body_value_invalid"},
      {"/rest/v1/sites/site-1/units", R"({"name":"U","zone_id":"zone-404"})", 422,
       "reference_unknown"},
  };
  // 100 is the largest page size, so a tenant stored by mistake would show up here while the list
  // fits on one page.
  const std::string before = call("GET", "/rest/v1/tenants", {{"per_page", "100"}}).body;
  for (const auto& c : cases) {
    const Response r = call("POST", c.path, {}, c.body);
    // The cut at 60 characters keeps the 10000 brackets of the nesting case out of the failure
    // text.
    EXPECT_EQ(r.status, c.status) << c.path << " " << c.body.substr(0, 60) << " " << r.body;
    EXPECT_EQ(reason(r), c.reason) << c.path << " " << c.body.substr(0, 60);
  }
  EXPECT_EQ(call("GET", "/rest/v1/tenants", {{"per_page", "100"}}).body, before);
}

// null is refused wherever the description does not allow it, also in an update, where a
// member required at create would otherwise be emptied; a map member may be null.
TEST_F(PortalTest, NullIsRefusedWhereTheRecordMustHaveAValue) {
  // field is the member the message must name. It is empty in the last row, where null is accepted
  // and no message is expected.
  struct Case {
    std::string method, path, body;
    int status;
    std::string field;
  } cases[] = {
      {"PUT", "/rest/v1/sites/site-1/floors/floor-1", R"({"level":null})", 422, "level"},
      {"PUT", "/rest/v1/sites/site-1", R"({"name":null})", 422, "name"},
      {"PUT", "/rest/v1/sites/site-1", R"({"presence_signals_enabled":null})", 422,
       "presence_signals_enabled"},
      {"POST", "/rest/v1/tenants", R"({"name":null})", 422, "name"},
      {"PUT", "/rest/v1/webhook_endpoints/webhook-endpoint-1", R"({"subscriptions":null})", 200,
       ""},
  };
  for (const auto& c : cases) {
    // For the PUT rows this is the record itself; for the POST row it is the list, which is read
    // but not compared.
    const std::string before = call("GET", c.path).body;
    const Response r = call(c.method, c.path, {}, c.body);
    EXPECT_EQ(r.status, c.status) << c.path << " " << c.body << " " << r.body;
    // The accepted row changes the record, so neither the message nor the unchanged-record check
    // below applies to it.
    if (c.status != 422) continue;
    EXPECT_EQ(reason(r), "body_value_invalid") << c.body;
    EXPECT_EQ(message(r), c.field + " must not be null");
    if (c.method == "PUT") {
      EXPECT_EQ(call("GET", c.path).body, before) << c.body;
    }
  }
}

// Generated clients send a list as repeated keys; the portal reads them as the comma form.
TEST_F(PortalTest, RepeatedIncludeKeysEmbedEveryRecord) {
  // The first form is one pair with a comma, the second two pairs with the same key. q.size() in
  // the failure text, 1 or 2, tells which form failed.
  for (const QueryPairs& q : {QueryPairs{{"include", "site,unit"}},
                              QueryPairs{{"include", "site"}, {"include", "unit"}}}) {
    const json::Value event = body(call("GET", "/rest/v1/events/event-1", q));
    for (const char* name : {"site", "unit"}) {
      const json::Value* embedded = event.object().find(name);
      // ASSERT because the pointer is dereferenced next; EXPECT would carry on and crash.
      ASSERT_NE(embedded, nullptr) << q.size() << " " << name;
      ASSERT_TRUE(embedded->isObject()) << q.size() << " " << name;
      // The embedded record has to be the one the event links to: event.site.id equals
      // event.site_id, and the same for unit.
      EXPECT_EQ(embedded->object().find("id")->string(),
                event.object().find(std::string(name) + "_id")->string());
    }
  }
}

// Both ends of the range are tried. 2147483647 fits in 32 bits but is above the limit, so it must
// be refused, not cut; 1000000000 is exactly the limit and passes. A page number far past the end
// is answered with 200, not an error.
TEST_F(PortalTest, PagingValuesOutOfRangeSayTheRange) {
  struct Case {
    std::string key, value;
    int status;
    std::string message;
  } cases[] = {
      {"per_page", "2147483647", 422,
       "per_page must be a whole number from 1 to 1000000000, not \"2147483647\""},
      {"page", "0", 422, "page must be a whole number from 1 to 1000000000, not \"0\""},
      {"offset", "-1", 422, "offset must be a whole number from 0 to 1000000000, not \"-1\""},
      {"offset", "1000000001", 422,
       "offset must be a whole number from 0 to 1000000000, not \"1000000001\""},
      {"per_page", "1000000000", 200, ""},
      {"page", "1000000000", 200, ""},
  };
  for (const auto& c : cases) {
    const Response r = call("GET", "/rest/v1/tenants", {{c.key, c.value}});
    EXPECT_EQ(r.status, c.status) << c.key << "=" << c.value << " " << r.body;
    if (c.status == 422) {
      EXPECT_EQ(message(r), c.message);
    }
  }
  // Over 100 is cut to 100.
  EXPECT_EQ(body(call("GET", "/rest/v1/accounts", {{"per_page", "1000000000"}})).array().size(),
            100u);
}

// RFC 3339 lets the separator and the zone letter be lower case.
TEST_F(PortalTest, TimesTakeLowerCaseLetters) {
  // The lower-case form is tried on two paths that read times: a filter value here and a body
  // member below.
  const Response listed =
      call("GET", "/rest/v1/accounts", {{"q[created_at_gteq]", "2020-01-01t00:00:00z"}});
  ASSERT_EQ(listed.status, 200) << listed.body;
  EXPECT_FALSE(body(listed).array().empty());
  const Response made = call(
      "POST", "/rest/v1/rental_agreements", {},
      R"({"name":"L","tenant_id":"tenant-1","unit_id":"unit-1","starts_at":"2026-07-01t08:30:00z"})");
  ASSERT_EQ(made.status, 201) << made.body;
  // Input may be lower case, but the answer uses capital letters: 2026-07-01t08:30:00z comes back
  // as 2026-07-01T08:30:00Z.
  EXPECT_EQ(body(made).object().find("starts_at")->string(), "2026-07-01T08:30:00Z");
}

// Every link of every seeded record agrees with the records it names: a record of a site
// links only records of that site, and a visit ends after it starts.
TEST_F(PortalTest, TheSeededEstateAgreesWithItself) {
  // Records by id, gathered first so that a link can be looked up whatever order the kinds were
  // read in.
  std::map<std::string, json::Object> byId;
  for (const auto& route : routes()) {
    if (route.command != Command::kList) continue;
    std::vector<std::string> paths{std::string(route.path)};
    const auto site = paths[0].find("{site_id}");
    if (site != std::string::npos) {
      paths.clear();
      // A path with {site_id} is expanded into one path for each seeded site. The 9 is the length
      // of "{site_id}", braces included.
      for (const char* id : {"site-1", "site-2", "site-3"})
        paths.push_back(std::string(route.path).replace(site, 9, id));
    }
    for (const auto& path : paths) {
      // Follows X-Next-Page until the header is missing, which header() reports as "".
      for (std::string page = "1"; !page.empty();) {
        const Response r = call("GET", path, {{"page", page}, {"per_page", "100"}});
        ASSERT_EQ(r.status, 200) << path;
        const json::Value list = body(r);
        // emplace() keeps the first copy, so a record that several lists return is stored once.
        for (const auto& rec : list.array())
          byId.emplace(rec.object().find("id")->string(), rec.object());
        page = header(r, "X-Next-Page");
      }
    }
  }
  // Kinds without a list (events) are read one id after another.
  for (const auto& route : routes()) {
    // kinds() is indexed by the value of the route's kind, so the table and the enum must stay in
    // the same order.
    const Kind& kind = kinds()[static_cast<std::size_t>(route.kind)];
    // Having the kind's first id means a list above already supplied its records.
    if (route.command != Command::kGet || byId.count(idPrefix(kind) + "1") > 0) continue;
    // Seeded ids count up from 1 without gaps, so the first 404 marks the end of the kind.
    for (int n = 1;; ++n) {
      const std::string id = idPrefix(kind) + std::to_string(n);
      const Response r = call("GET", "/rest/v1/" + std::string(kind.table) + "/" + id);
      if (r.status == 404) break;
      byId.emplace(id, body(r).object());
    }
  }
  // Shows that the walk by id really reached the events; a 404 on the first one would otherwise
  // leave them unchecked without a failure.
  ASSERT_GT(byId.count("event-200"), 0u);
  // "" when the member is absent, null or not a string, so a record that belongs to no site gives
  // an empty site below.
  auto text = [](const json::Object& o, const std::string& name) {
    const json::Value* v = o.find(name);
    return v != nullptr && v->isString() ? v->string() : std::string();
  };
  int links = 0;
  for (const auto& [id, rec] : byId) {
    const std::string site = text(rec, "site_id");
    for (const auto& [name, value] : rec) {
      // The length test comes before substr(), since size() - 3 would wrap around for a name like
      // "id". site_id is what the links are checked against, and values starting with "ext-" are
      // not looked up among the records.
      if (name == "site_id" || name.size() < 4 || name.substr(name.size() - 3) != "_id" ||
          !value.isString() || value.string().rfind("ext-", 0) == 0)
        continue;
      const auto target = byId.find(value.string());
      ASSERT_NE(target, byId.end()) << id << " " << name << " " << value.string();
      const std::string theirs = text(target->second, "site_id");
      // A link to or from a record without a site has nothing to compare; that its target exists
      // was still checked above.
      if (site.empty() || theirs.empty()) continue;
      ++links;
      EXPECT_EQ(theirs, site) << id << " " << name << " " << value.string();
    }
    // A visit that has not ended has a null ended_at. Comparing text works because the times share
    // one fixed-width UTC form, where text order is time order.
    if (rec.find("ended_at") != nullptr && !rec.find("ended_at")->isNull()) {
      EXPECT_LT(text(rec, "started_at"), text(rec, "ended_at")) << id;
    }
  }
  // With so many skips above, a changed member name could leave nothing to compare; this lower
  // bound makes that fail.
  EXPECT_GT(links, 1000);
}

TEST_F(PortalTest, FilterValuesMatchLiterally) {
  // Each name holds something that SQL, LIKE or C strings treat specially. The explicit length 8
  // (3 + 1 + 4) keeps the NUL, at which the plain constructor would stop.
  const std::string tricky[] = {"50% off", "a_b", "O'Brien\"; DROP TABLE tenants; --",
                                std::string("nul\0byte", 8), "plain"};
  for (const auto& name : tricky) {
    // The JSON writer escapes the quote and the NUL, so the name arrives unchanged instead of
    // breaking the body.
    const Response r =
        call("POST", "/rest/v1/tenants", {}, json::writeCompact(json::Object{{"name", name}}));
    ASSERT_EQ(r.status, 201) << r.body;
  }
  struct Case {
    QueryPairs query;
    std::vector<std::string> names;
  } cases[] = {
      {{{"q[name_cont]", "%"}}, {"50% off"}},
      {{{"q[name_cont]", "_"}}, {"a_b"}},
      {{{"q[name_eq]", tricky[2]}}, {tricky[2]}},
      {{{"q[name_cont]", "'"}}, {tricky[2]}},
      {{{"q[name_cont]", ";"}}, {tricky[2]}},
      {{{"q[name_eq]", tricky[3]}}, {tricky[3]}},
      {{{"q[name_eq]", "%"}}, {}},
      // Two values of one eq key: either.
      {{{"q[name_eq]", "a_b"}, {"q[name_eq]", "plain"}}, {"a_b", "plain"}},
      // Two values of a cont key: both.
      {{{"q[name_cont]", "a"}, {"q[name_cont]", "b"}}, {"a_b"}},
  };
  // The expected names are in the order they were posted, as no q[s] is given. With LIKE, the "%"
  // and "_" rows would match far more than the one name each that holds the character.
  for (const auto& c : cases) {
    const Response r = call("GET", "/rest/v1/tenants", c.query);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(names(r), c.names) << c.query[0].first << "=" << c.query[0].second;
  }
  // One of the stored names contains a DROP TABLE statement; the table still answers.
  EXPECT_EQ(call("GET", "/rest/v1/tenants").status, 200);
}

TEST_F(PortalTest, HostileValuesInEveryFilterAreRefusedOrMatchedNeverBreakTheQuery) {
  const char raw[] = "x'\"%_;--\\\0)) OR 1=1 --";  // NUL included
  // sizeof counts the whole array, so this drops the terminating NUL and keeps the one inside.
  // Building the string from the pointer alone would lose all that follows the inner NUL.
  const std::string hostile(raw, sizeof raw - 1);
  for (const auto& route : routes()) {
    if (route.command != Command::kList || route.path.find("{site_id}") != std::string_view::npos)
      continue;
    const Kind& kind = kinds()[static_cast<std::size_t>(route.kind)];
    for (const auto& column : kind.columns) {
      // Not each predicate suits each column, which is why 422 is accepted as well as 200; a 500
      // would mean the value had reached the SQL text or an unhandled error.
      for (const char* predicate : {"eq", "cont", "search", "gteq", "lteq"}) {
        const std::string key = "q[" + std::string(column.name) + "_" + predicate + "]";
        const Response r =
            call("GET", std::string(route.path), {{key, hostile}, {"q[s]", hostile}});
        EXPECT_TRUE(r.status == 200 || r.status == 422)
            << route.path << " " << key << " " << r.body;
        if (r.status == 200) {
          EXPECT_EQ(body(r).array().size(), 0u) << route.path << " " << key;
        }
      }
    }
  }
  // Every table is still there and whole.
  EXPECT_EQ(body(call("GET", "/rest/v1/sites")).array().size(), 3u);
}

TEST_F(PortalTest, PagesFollowOneAnotherAndStopAtTheLast) {
  // 250 accounts: pages of 100 are 100, 100 and 50; the last has no next page.
  std::vector<std::string> seen;
  std::string page = "1";
  std::vector<std::string> sizes;
  // Uses the header the portal sends instead of counting up, so a missing or wrong X-Next-Page
  // shows in the sizes or the last id.
  while (!page.empty()) {
    const Response r = call("GET", "/rest/v1/accounts", {{"page", page}, {"per_page", "100"}});
    ASSERT_EQ(r.status, 200);
    sizes.push_back(std::to_string(body(r).array().size()));
    const json::Value list = body(r);
    for (const auto& rec : list.array()) seen.push_back(rec.object().find("id")->string());
    page = header(r, "X-Next-Page");
  }
  EXPECT_EQ(sizes, (std::vector<std::string>{"100", "100", "50"}));
  // The order is by row, not by id text, where account-10 would come before account-2.
  EXPECT_EQ(seen.front(), "account-1");
  EXPECT_EQ(seen.back(), "account-250");
  // Default and maximum page sizes; offset shifts the pages.
  EXPECT_EQ(body(call("GET", "/rest/v1/accounts")).array().size(), 25u);
  EXPECT_EQ(body(call("GET", "/rest/v1/accounts", {{"per_page", "1000"}})).array().size(), 100u);
  const json::Value shifted =
      body(call("GET", "/rest/v1/accounts", {{"offset", "5"}, {"page", "2"}, {"per_page", "10"}}));
  // An offset of 5 plus one full page of 10 skips 15 records, so page 2 begins with the sixteenth.
  EXPECT_EQ(shifted.array()[0].object().find("id")->string(), "account-16");
}

TEST_F(PortalTest, ASearchPastTheIndexLimitSaysSo) {
  PortalOptions o;
  // Lowered so that a term found in all the addresses has far more matches than the search may
  // return.
  o.searchLimit = 5;
  auto small = start(o);
  // Every seeded address ends in @example.com.
  const Response r =
      call("GET", "/rest/v1/accounts", {{"q[email_search]", "EXAMPLE"}}, "", small.get());
  EXPECT_EQ(header(r, "X-Search-Truncated"), "true");
  EXPECT_EQ(body(r).array().size(), 5u);
  // A result under the limit must not carry the header, or clients could not tell a full answer
  // from a cut one.
  const Response narrow =
      call("GET", "/rest/v1/accounts", {{"q[email_search]", "account-none"}}, "", small.get());
  EXPECT_EQ(header(narrow, "X-Search-Truncated"), "");
  // name_or_email unions its two fields.
  const Response both =
      call("GET", "/rest/v1/accounts", {{"q[name_or_email_search]", "anna"}, {"per_page", "100"}});
  ASSERT_EQ(both.status, 200);
  EXPECT_FALSE(body(both).array().empty());
  const json::Value matched = body(both);
  // Each hit must hold the term in one of the two fields; lower-casing first mirrors a search that
  // ignores case.
  for (const auto& rec : matched.array()) {
    std::string text = rec.object().find("name")->string() + rec.object().find("email")->string();
    for (auto& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(text.find("anna"), std::string::npos) << text;
  }
}

// Search ignores case beyond ASCII. The names are changed through a second connection to
// the portal's file, as the sqlite3 shell would.
TEST_F(PortalTest, SearchIgnoresCaseBeyondAscii) {
  // The process id keeps test processes running at the same time off each other's file.
  const std::string path = ::testing::TempDir() + "search_case_" + std::to_string(getpid()) + ".db";
  PortalOptions o;
  o.db = path;
  auto p = start(o);
  {
    // The portal stays open meanwhile, and the inner block closes this second connection before
    // the searches run. That they find the new names shows the search reads the current rows.
    auto db = Db::open(path);
    ASSERT_TRUE(db.ok());
    (*db)->exec("UPDATE accounts SET name = 'ÖSTRA ÄNGEN' WHERE id = 'account-1'");
    (*db)->exec("UPDATE accounts SET name = 'Große Straße' WHERE id = 'account-2'");
    (*db)->exec("UPDATE accounts SET name = 'ΣΟΦΊΑ' WHERE id = 'account-3'");
  }
  struct Case {
    const char* term;
    std::vector<std::string> ids;
  } cases[] = {
      {"östra", {"account-1"}}, {"ängen", {"account-1"}},       {"GROẞE", {"account-2"}},
      {"σοφία", {"account-3"}}, {"ÖSTRA ÄNGEN", {"account-1"}}, {"ostra", {}},
  };
  // GROẞE finds Große because the capital sharp s folds to the single letter ß, not to "ss".
  // "ostra" finds nothing: case is ignored, accents are not.
  for (const auto& c : cases) {
    const Response r = call("GET", "/rest/v1/accounts", {{"q[name_search]", c.term}}, "", p.get());
    const json::Value list = body(r);
    std::vector<std::string> ids;
    for (const auto& rec : list.array()) ids.push_back(rec.object().find("id")->string());
    EXPECT_EQ(ids, c.ids) << c.term;
  }
  // Closes the database before its files go. The -wal and -shm files are SQLite's own companions;
  // removing one that does not exist does no harm.
  p.reset();
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

TEST_F(PortalTest, AggregatesCountSumAndFillTheirWindow) {
  // Without group_by the answer is one object with a value. Writing it back to text compares the
  // number as JSON shows it, "36" and not "36.0".
  const auto value = [&](QueryPairs q) {
    return json::writeCompact(
        *body(call("GET", "/rest/v1/floors/aggregate", q)).object().find("value"));
  };
  EXPECT_EQ(value({}), "36");  // 3 sites x 2 areas x 2 buildings x 3 floors
  EXPECT_EQ(value({{"q[site_id_eq]", "site-1"}}), "12");
  const json::Value levels =
      body(call("GET", "/rest/v1/floors/aggregate", {{"group_by", "level"}}));
  double total = 0;
  for (const auto& g : levels.array()) total += g.object().find("value")->number();
  // Each floor falls in exactly one level group, so the counts must add up to the ungrouped 36.
  EXPECT_EQ(total, 36);
  const double sum = body(call("GET", "/rest/v1/floors/aggregate", {{"aggregate", "sum:level"}}))
                         .object()
                         .find("value")
                         ->number();
  const double avg = body(call("GET", "/rest/v1/floors/aggregate", {{"aggregate", "avg:level"}}))
                         .object()
                         .find("value")
                         ->number();
  // Dividing by all 36 floors checks that the average covers the same rows as the sum.
  EXPECT_DOUBLE_EQ(avg, sum / 36);

  // A window of one day in hours: 25 buckets, empty ones at 0, all inside the window.
  const json::Value hours = body(call("GET", "/rest/v1/accounts/aggregate",
                                      {{"group_by", "created_at:hour"},
                                       {"range_from", "2026-05-01T00:00:00Z"},
                                       {"range_to", "2026-05-02T00:00:00Z"}}));
  // Both ends count: midnight to midnight gives 24 hours plus the bucket that starts at range_to.
  ASSERT_EQ(hours.array().size(), 25u);
  EXPECT_EQ(hours.array().front().object().find("group")->string(), "2026-05-01T00:00:00Z");
  EXPECT_EQ(hours.array().back().object().find("group")->string(), "2026-05-02T00:00:00Z");
  double inWindow = 0;
  for (const auto& g : hours.array()) inWindow += g.object().find("value")->number();
  const json::Value counted = body(call("GET", "/rest/v1/accounts/aggregate",
                                        {{"q[created_at_gteq]", "2026-05-01T00:00:00Z"},
                                         {"q[created_at_lteq]", "2026-05-02T00:00:00Z"}}));
  // The last bucket starts at range_to itself, so it may count only records of that exact instant.
  // Counting its whole hour would exceed the filtered total.
  EXPECT_EQ(inWindow, counted.object().find("value")->number());
}

TEST_F(PortalTest, ADatabaseFileKeepsRecordsAndKeyAcrossRestarts) {
  const std::string path = ::testing::TempDir() + "/portal_restart.db";
  // Clears what an interrupted run may have left, since an existing file would be reopened, not
  // seeded.
  std::remove(path.c_str());
  std::string id, key;
  {
    PortalOptions o;
    o.db = path;
    // Opened directly because start() would set the key to "k" and hide whether the portal's own
    // key survives.
    auto p = Portal::open(o);
    ASSERT_TRUE(p.ok()) << p.error().msg;
    const Response r = (*p)->handle(
        Request{"POST", "/rest/v1/tenants", {}, "Bearer " + (*p)->apiKey(), R"({"name":"Kept"})"});
    ASSERT_EQ(r.status, 201);
    id = body(r).object().find("id")->string();
    key = (*p)->apiKey();
  }
  PortalOptions again;
  again.db = path;
  again.accounts = 3;  // ignored: the file already has its estate
  auto p = Portal::open(again);
  ASSERT_TRUE(p.ok());
  // No key is given in the options, so an equal one must have come from the file.
  EXPECT_EQ((*p)->apiKey(), key);
  const Response r =
      (*p)->handle(Request{"GET", "/rest/v1/tenants/" + id, {}, "Bearer " + (*p)->apiKey(), ""});
  EXPECT_EQ(r.status, 200) << r.body;
  // account-250 exists although only 3 accounts were asked for, which shows the estate was not
  // seeded again.
  const Response accounts = (*p)->handle(
      Request{"GET", "/rest/v1/accounts/account-250", {}, "Bearer " + (*p)->apiKey(), ""});
  EXPECT_EQ(accounts.status, 200);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tolvane::portal
