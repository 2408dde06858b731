// tolvane-portal as the command line meets it: every operation answers a valid request with
// success, every refusal shows its hint and exit status, and
// the portal itself starts, logs, keeps a database file and stops as documented.
#include <gtest/gtest.h>
#include <httplib.h>

#include <set>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "portal/schema.h"
#include "portal/server.h"
#include "tests/support/portal_process.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

using Args = std::vector<std::string>;

// Puts one space between arguments and quotes nothing, so {"sites", "list"} reads "sites list" and
// an argument such as "population desc" looks like two. That is enough for failure messages, where
// the result is used.
std::string joined(const Args& args) {
  std::string out;
  for (const auto& a : args) out += (out.empty() ? "" : " ") + a;
  return out;
}

// Serves both action names and body keys, since the command line spells them with hyphens:
// "floor_id" gives "floor-id".
std::string kebab(std::string_view snake) {
  std::string out(snake);
  for (auto& c : out) c = c == '_' ? '-' : c;
  return out;
}

// The placeholder in the path decides two things that have to agree: the leading "sites" word from
// commandOf and the --site-id flag its callers append.
bool siteScoped(const portal::Route& r) {
  return r.path.find("{site_id}") != std::string_view::npos;
}

// The enum value is the index into kinds(), so that table must keep the order of the enum; a kind
// inserted in just one of them would pair routes with the wrong group.
const portal::Kind& kindOf(const portal::Route& r) {
  return portal::kinds()[static_cast<std::size_t>(r.kind)];
}

// The command words of a route: "sites areas create", "webhook-endpoints rotate-secret".
Args commandOf(const portal::Route& r) {
  // Looked up by the numeric value of Command, so the order of the words has to follow the enum.
  // An action takes its word from r.action and does not reach this table.
  static const char* leaf[] = {"list", "aggregate", "get", "create", "update", "delete", ""};
  Args out = siteScoped(r) ? Args{"sites", std::string(kindOf(r).group)}
                           : Args{std::string(kindOf(r).group)};
  out.push_back(r.command == portal::Command::kAction ? kebab(r.action)
                                                      : leaf[static_cast<int>(r.command)]);
  return out;
}

// The first record of a kind in the demo estate, which for a site-scoped kind is in site-1.
std::string firstId(std::string_view group) {
  // Drops the last letter to get the singular, which holds for groups that form their plural with
  // a plain "s": "tenant-memberships" gives "tenant-membership-1". The group must not be empty,
  // because pop_back needs a character to remove.
  std::string singular(group);
  singular.pop_back();
  return singular + "-1";
}

// Flags for a route's required body members, with valid values.
Args requiredBody(const portal::Route& r) {
  Args out;
  for (const auto& m : r.body) {
    // Optional members are left out, so the request carries the least that a create or action has
    // to accept.
    if (!m.required) continue;
    const std::string key(m.key);
    out.push_back("--" + kebab(key));
    if (m.kind == portal::BodyKind::kInt) {
      out.push_back("3");
    } else if (m.kind == portal::BodyKind::kTime) {
      // The size test comes first because size() - 3 would wrap around for a shorter key. For
      // "rental_agreement_id" the suffix goes, kebab gives "rental-agreement", the added "s" is
      // taken off again by firstId, and the flag's value is "rental-agreement-1", a record of the
      // demo estate.
      out.push_back("2026-01-01T00:00:00Z");
    } else if (key.size() > 3 && key.compare(key.size() - 3, 3, "_id") == 0) {
      out.push_back(firstId(kebab(key.substr(0, key.size() - 3)) + "s"));
    } else if (key.find("email") != std::string::npos) {
      out.push_back("walk@example.com");
    } else {
      // The fallback for the remaining members is a URL because it suits those that must hold one
      // and also passes as free text, such as a name.
      out.push_back("https://example.com/walk");
    }
  }
  return out;
}

// Every operation of one kind of record answers a valid request, made through the program.
class PortalOperationsOfKindE2E : public ::testing::TestWithParam<std::string> {};

// Walks the route table in two passes against a portal of its own: first the routes that leave
// records in place, then the deletes. A route added to the table is therefore exercised without a
// change here, provided requiredBody can fill its required members.
TEST_P(PortalOperationsOfKindE2E, EveryOperationAnswersAValidRequest) {
  PortalProcess portal;
  // Uses EXPECT because a fatal assertion cannot return from a lambda that yields a value. When
  // the output does not parse, the caller gets a default value, which the delete loop rules out
  // with isObject before it looks for an id.
  auto ok = [&](const Args& args) {
    const RunResult r = portal.cli(args);
    EXPECT_EQ(r.status, 0) << joined(args) << "\n" << r.err;
    auto v = json::parse(r.out);
    return v ? std::move(v).value() : json::Value();
  };
  // These pointers are used after the loop that collects them, so routes() has to return a table
  // that lives on between calls.
  std::vector<const portal::Route*> deletes;
  for (const auto& r : portal::routes()) {
    if (kindOf(r).group != GetParam()) continue;
    // Deleting the first record at its place in the table could take it away from a later get,
    // update or action that addresses the same id.
    if (r.command == portal::Command::kDelete) {
      deletes.push_back(&r);  // last, on records made for them
      continue;
    }
    Args args = commandOf(r);
    // The opening brace matters: "{site_id}" does not contain "{id}", so a listing under a site
    // gets no record id.
    if (r.path.find("{id}") != std::string_view::npos) args.push_back(firstId(kindOf(r).group));
    if (siteScoped(r)) args.insert(args.end(), {"--site-id", "site-1"});
    // Held in a variable because insert needs both iterators from the same vector; two calls of
    // requiredBody would give iterators into two different ones.
    const Args body = requiredBody(r);
    args.insert(args.end(), body.begin(), body.end());
    ok(args);
  }
  for (const auto* r : deletes) {
    // Looks for the create route of the same kind. A kind that can be deleted but not created
    // stops the test here, as there would be no record to spend on the delete.
    const portal::Route* create = nullptr;
    for (const auto& c : portal::routes())
      if (c.kind == r->kind && c.command == portal::Command::kCreate) create = &c;
    ASSERT_NE(create, nullptr) << r->path;
    Args make = commandOf(*create);
    if (siteScoped(*create)) make.insert(make.end(), {"--site-id", "site-1"});
    const Args body = requiredBody(*create);
    make.insert(make.end(), body.begin(), body.end());
    const json::Value made = ok(make);
    ASSERT_TRUE(made.isObject()) << joined(make);
    Args args = commandOf(*r);
    // The id comes from the create answer, so nothing is assumed about how the portal numbers new
    // records.
    args.push_back(made.object().find("id")->string());
    if (siteScoped(*r)) args.insert(args.end(), {"--site-id", "site-1"});
    ok(args);
  }
}

// Takes the groups from kinds(), so a new kind gets its own test instance as soon as it is in that
// table.
INSTANTIATE_TEST_SUITE_P(Kinds, PortalOperationsOfKindE2E, ::testing::ValuesIn([] {
                           std::vector<std::string> groups;
                           for (const auto& k : portal::kinds()) groups.emplace_back(k.group);
                           return groups;
                         }()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           // GoogleTest accepts just letters, digits and underscores in a
                           // parameter name, so "webhook-endpoints" becomes "webhook_endpoints".
                           std::string name = info.param;
                           for (auto& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

TEST(PortalOperationsE2E, RefusalsShowTheirHintAndExitStatus) {
  PortalProcess portal;
  const std::string filters = "Run this command with --help to see the filters it accepts.";
  struct Case {
    Args args;
    // The table expects 2 for a request refused as invalid, 3 for a rejected key and 4 for a
    // record that is not found.
    int status;
    // The message may stand anywhere in the error output, while the hint has to end it. An empty
    // hint leaves just the closing newline to check.
    std::string message, hint;
  } cases[] = {
      {{"sites", "list", "--filter", "population_eq=1"},
       2,
       "Unknown filter q[population_eq]",
       filters},
      {{"sites", "list", "--filter", "created_at_cont=2026"}, 2, "is not available", filters},
      {{"floors", "list", "--filter", "level_eq=third"},
       2,
       "Invalid value for q[level_eq]",
       filters},
      {{"sites", "list", "--s", "population desc"},
       2,
       "Cannot sort sites by \"population\"",
       "Run this command with --help to see the fields --sort accepts."},
      {{"sites", "list", "--sort", "name upwards"},
       2,
       "asc or desc",
       "Run this command with --help to see the fields --sort accepts."},
      {{"sites", "list", "--filter", "name_search=harbour"},
       2,
       "name has no search index",
       "Run this command with --help to see the fields that can be searched."},
      {{"sites", "units", "create", "--site-id", "site-1", "--name", "U", "--zone-id", "zone-404"},
       2,
       "zone_id \"zone-404\" names no record",
       ""},
      {{"visits", "aggregate", "--group-by", "started_at:fortnight"}, 2, "Cannot group visits", ""},
      {{"sites", "get", "site-404"}, 4, "Site site-404 not found", ""},
      {{"sites", "areas", "get", "area-1", "--site-id", "site-2"}, 4, "not found", ""},
      {{"sites", "list", "--api-key", "wrong"}, 3, "API error 401: Invalid API key", ""},
  };
  for (const auto& c : cases) {
    const RunResult r = portal.cli(c.args);
    EXPECT_EQ(r.status, c.status) << joined(c.args) << "\n" << r.err;
    // A refusal leaves standard output empty, so a script reading it never takes an error for
    // data.
    EXPECT_EQ(r.out, "") << joined(c.args);
    // The last line is the message once more, with the hint after it.
    const std::string tail = c.hint.empty() ? "\n" : "\n" + c.hint + "\n";
    EXPECT_NE(r.err.find(c.message), std::string::npos) << joined(c.args) << "\n" << r.err;
    // The length is compared first because the subtraction would wrap around if the output were
    // shorter than the expected tail.
    EXPECT_TRUE(r.err.size() >= tail.size() &&
                r.err.compare(r.err.size() - tail.size(), tail.size(), tail) == 0)
        << joined(c.args) << "\n"
        << r.err;
  }

  // A search that outgrows the index limit stops --all with its own message.
  PortalProcess small({"--search-limit", "3"});
  const RunResult r = small.cli({"accounts", "list", "--email-search", "example", "--all"});
  // The run ends with status 1, not the 2 of a refused filter, and prints no partial listing.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("the search index stopped collecting candidates"), std::string::npos)
      << r.err;
}

TEST(PortalOperationsE2E, ActionsDoWhatTheySay) {
  PortalProcess portal;
  auto field = [&](const Args& args, const std::string& name) {
    const RunResult r = portal.cli(args);
    EXPECT_EQ(r.status, 0) << joined(args) << "\n" << r.err;
    auto v = json::parse(r.out);
    if (!v || !v->isObject() || v->object().find(name) == nullptr) return std::string("<none>");
    return json::writeCompact(*v->object().find(name));
  };
  const Args pin{"tenant-memberships", "get", "tenant-membership-1"};
  // Read before the action, because the answer to regenerate-pin-code already holds the new code.
  const std::string oldPin = field(pin, "pin_code");
  EXPECT_NE(field({"tenant-memberships", "regenerate-pin-code", "tenant-membership-1"}, "pin_code"),
            oldPin);
  EXPECT_EQ(field({"tenant-memberships", "migrate-to-new-email-address", "tenant-membership-1",
                   "--email", "moved@example.com"},
                  "invitation_email"),
            "\"moved@example.com\"");
  const std::string oldSecret = field({"webhook-endpoints", "get", "webhook-endpoint-1"}, "secret");
  EXPECT_NE(field({"webhook-endpoints", "rotate-secret", "webhook-endpoint-1"}, "secret"),
            oldSecret);
  // The demo estate's third endpoint starts disabled.
  EXPECT_EQ(field({"webhook-endpoints", "get", "webhook-endpoint-3"}, "enabled"), "false");
  EXPECT_EQ(field({"webhook-endpoints", "enable", "webhook-endpoint-3"}, "enabled"), "true");

  // Deliveries page by cursor without repeats; recover turns the failed ones in its window.
  std::set<std::string> ids;
  // An empty cursor stands for the first page, which is requested without --cursor.
  std::string cursor, failedBefore;
  // The page count also bounds the loop: a cursor that never ran out would otherwise keep the test
  // going for ever.
  int failed = 0, pages = 0;
  do {
    Args args{"webhook-endpoints", "deliveries", "webhook-endpoint-2", "--limit", "7"};
    if (!cursor.empty()) args.insert(args.end(), {"--cursor", cursor});
    const RunResult r = portal.cli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    auto v = json::parse(r.out);
    ASSERT_TRUE(v.ok() && v->isObject()) << r.out;
    for (const auto& d : v->object().find("deliveries")->array()) {
      // insert reports false in second for an id already seen, which is how a delivery repeated on
      // a later page shows up.
      EXPECT_TRUE(ids.insert(d.object().find("id")->string()).second);
      failed += d.object().find("status")->string() == "failed";
    }
    const json::Value* next = v->object().find("next_cursor");
    // A next_cursor that is not a string, such as null on the last page, becomes the empty string
    // and ends the loop.
    cursor = next->isString() ? next->string() : "";
    ++pages;
  } while (!cursor.empty() && pages < 100);
  // With a single page no cursor would have been followed, and the check for repeats would prove
  // nothing.
  EXPECT_GT(pages, 1);
  // The start time lies far enough back to take in the whole listing, so the count must equal the
  // failed deliveries added up over the pages. The same call once more has to find 0, which shows
  // that the first one changed their status.
  EXPECT_EQ(field({"webhook-endpoints", "recover", "webhook-endpoint-2", "--since",
                   "2000-01-01T00:00:00Z"},
                  "recovered"),
            std::to_string(failed));
  EXPECT_EQ(field({"webhook-endpoints", "recover", "webhook-endpoint-2", "--since",
                   "2000-01-01T00:00:00Z"},
                  "recovered"),
            "0");

  // An event embeds the records it links to.
  const RunResult event = portal.cli({"events", "get", "event-1", "--include", "site,unit"});
  ASSERT_EQ(event.status, 0) << event.err;
  auto e = json::parse(event.out);
  ASSERT_TRUE(e.ok());
  EXPECT_EQ(json::writeCompact(*e->object().find("site")->object().find("id")),
            json::writeCompact(*e->object().find("site_id")));
  EXPECT_EQ(json::writeCompact(*e->object().find("unit")->object().find("id")),
            json::writeCompact(*e->object().find("unit_id")));
}

TEST(PortalOperationsE2E, StartsLogsKeepsItsDatabaseAndStopsCleanly) {
  // Declared before both portals, so the directory is removed after they are gone.
  TempDir dir;
  const std::string db = dir.path() + "/sandbox.db";
  // Kept outside the block because the second portal is compared with what the first one handed
  // out.
  std::string key, id;
  {
    // The block ends this portal before another opens the same database file.
    PortalProcess portal({"--db", db});
    // rfind with position 0 tries the start of the text and nowhere else, so this is a test for a
    // prefix.
    EXPECT_EQ(portal.exports().rfind("export TOLVANE_API_URL='http://127.0.0.1:", 0), 0u)
        << portal.exports();
    EXPECT_NE(portal.exports().find("\nexport TOLVANE_API_KEY='" + portal.key() + "'\n"),
              std::string::npos);
    key = portal.key();
    const RunResult made = portal.cli({"tenants", "create", "--name", "Kept Ltd"});
    ASSERT_EQ(made.status, 0) << made.err;
    id = json::parse(made.out)->object().find("id")->string();
    EXPECT_EQ(portal.cli({"sites", "list", "--per-page", "2"}).status, 0);
    // Stopping comes before reading the log, so that the lines of the last requests are in it.
    EXPECT_EQ(portal.stop(), 0);
    const std::string log = portal.log();
    EXPECT_NE(log.find("POST /rest/v1/tenants 201 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /rest/v1/sites?per_page=2 200 "), std::string::npos) << log;
    // The requests above were authorised with this key, so its absence shows that logging them
    // does not write it out.
    EXPECT_EQ(log.find(key), std::string::npos) << log;
  }
  PortalProcess again({"--db", db});
  // The key is read back from the database file, so a client set up during the first run can go on
  // using it.
  EXPECT_EQ(again.key(), key);
  const RunResult kept =
      again.cli({"tenants", "get", id, "--format", "table", "--columns", "name"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out, "name\nKept Ltd\n");
}

TEST(PortalOperationsE2E, MalformedAndOversizedRequestsGetAnswersNotCrashes) {
  PortalProcess portal;
  const auto at = portal.url().rfind(':');
  httplib::Client client("127.0.0.1", std::stoi(portal.url().substr(at + 1)));
  const httplib::Headers auth{{"Authorization", "Bearer " + portal.key()}};
  // In the table, \xc3 opens a two-byte UTF-8 sequence that \x28 cannot continue, so that body is
  // refused with 422. Broken escapes in a query are tolerated and answered with 200, and an empty
  // reason skips the check of the error body.
  struct Case {
    std::string method, path, body;
    int status;
    std::string reason;
  } cases[] = {
      // Past the limit by less than the portal drains after refusing: a body it left unread
      // would make the connection end in a reset that can arrive before the 413 is read.
      {"POST", "/rest/v1/tenants", std::string(portal::limits::kBody + (64 << 10), 'x'), 413,
       "body_too_large"},
      {"POST", "/rest/v1/tenants", "{\"name\":\"\xc3\x28\"}", 422, "body_invalid"},
      {"GET", "/rest/v1/sites?q%5Bname_cont%5D=%zz%&&=&q%5B", "", 200, ""},
      {"GET", "/rest/v1/sites?q[name_cont]=%00", "", 200, ""},
      {"GET", "/rest/v1/sites/%2F..%2F", "", 404, "record_not_found"},
  };
  for (const auto& c : cases) {
    auto res = c.method == "GET" ? client.Get(c.path.c_str(), auth)
                                 : client.Post(c.path.c_str(), auth, c.body, "application/json");
    // A failed connection leaves no response to look into, so the test has to stop before the
    // lines below dereference it.
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path << " " << res->body.substr(0, 200);
    if (!c.reason.empty()) {
      EXPECT_NE(res->body.find("\"reason\":\"" + c.reason + "\""), std::string::npos) << res->body;
    }
  }
  // An ordinary request and an exit status of 0 show that the portal came through the malformed
  // ones still working.
  EXPECT_EQ(portal.cli({"sites", "get", "site-1"}).status, 0);
  EXPECT_EQ(portal.stop(), 0);
}

}  // namespace
}  // namespace tolvane::testing
