// tolvane-cli against a real tolvane-portal: one workflow per kind of record (create or
// pick one, find it by each kind of filter, sort and page through all of them, aggregate,
// get, update, delete), so the commands are seen to make sense together.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "tests/support/portal_process.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

using Args = std::vector<std::string>;

// Reports a failed command or unreadable output without ending the test, and returns a default
// value then. The helpers below accept a value of the wrong type, so one failure does not turn
// into a crash.
json::Value parsed(const RunResult& r, const Args& args) {
  std::string line;
  for (const auto& a : args) line += a + " ";
  EXPECT_EQ(r.status, 0) << line << "\n" << r.err;
  auto v = json::parse(r.out);
  EXPECT_TRUE(v.ok()) << line << "\n" << r.out;
  return v ? std::move(v).value() : json::Value();
}

// Returns a string bare and anything else as compact JSON, so a level of 8 compares equal to the
// "8" in a Workflow. A missing field gives a marker that names it, which makes the failed
// comparison explain itself.
std::string text(const json::Value& record, const std::string& field) {
  const json::Value* v = record.isObject() ? record.object().find(field) : nullptr;
  if (v == nullptr) return "<missing " + field + ">";
  return v->isString() ? v->string() : json::writeCompact(*v);
}

// A value that is no array counts as not holding the id, so a failed listing fails the expectation
// around this call.
bool holdsId(const json::Value& list, const std::string& id) {
  if (!list.isArray()) return false;
  for (const auto& r : list.array())
    if (text(r, "id") == id) return true;
  return false;
}

// Order of two values of one field as the portal sorts them: null first, then by value.
bool before(const json::Value& a, const json::Value& b) {
  // Two nulls are equal, so neither comes before the other. Values of different types fall through
  // to false below, which the sort check takes as no violation.
  if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
  if (a.isNumber() && b.isNumber()) return a.number() < b.number();
  if (a.isBool() && b.isBool()) return !a.boolean() && b.boolean();
  if (a.isString() && b.isString()) return a.string() < b.string();
  return false;
}

// The table at the end fills this struct by position, so a member moved or inserted here shifts
// the meaning of the values in its rows.
struct Workflow {
  std::string kind;     // the command group: areas, tenant-memberships
  bool siteScoped;      // get, update and delete live under `sites <kind> --site-id`
  Args create;          // create flags; empty: work on a record of the demo estate
  std::string field;    // a text field to find the record by (eq, cont)
  bool eqFlag;          // the kind has a --<field>-eq flag (else --filter)
  std::string sort;     // a sortable field; empty: none
  std::string groupBy;  // aggregate grouping; empty: the kind has no aggregate
  // The update and delete steps read the record back with get, so a row that sets either of them
  // needs this to be true.
  bool hasGet;
  Args update;  // update flags; empty: no update
  // The value is compared with the result of text(), so a number is written as its JSON text, as
  // in "8" for a level.
  std::string updatedField, updatedValue;
  bool deletes;
};

// GoogleTest finds this through the namespace of Workflow and prints the kind in its messages
// instead of the bytes of the struct.
void PrintTo(const Workflow& w, std::ostream* os) {
  *os << w.kind;
}

class PortalWorkflowE2E : public ::testing::TestWithParam<Workflow> {};

// Follows one record through the commands, each step using what earlier ones returned: its id,
// site and field value drive the filters, and the full listing gives the total for the aggregates.
// The changes come last, because an update or delete before the listings would alter what they are
// compared with.
TEST_P(PortalWorkflowE2E, CommandsMakeSenseTogether) {
  const Workflow& w = GetParam();
  // A portal for each workflow keeps the updates and deletes of one kind out of the others, and
  // the fixed seed is there to give the same demo estate on each run.
  PortalProcess portal({"--seed", "7"});
  auto run = [&](const Args& args) { return parsed(portal.cli(args), args); };
  // Puts the site ahead of the remaining arguments: areas, "get", "site-1" and {"area-1"} give
  // "sites areas get --site-id site-1 area-1". For a kind outside sites the site is ignored,
  // giving "tenants get tenant-1".
  auto scoped = [&](const std::string& leaf, const std::string& site, Args rest) {
    Args args = w.siteScoped ? Args{"sites", w.kind, leaf, "--site-id", site} : Args{w.kind, leaf};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
  };

  // Create one, or take the first of the demo estate.
  json::Value record;
  if (!w.create.empty()) {
    record = run(scoped("create", "site-1", w.create));
  } else {
    // One record to a page without --all is enough to take whichever comes first in the default
    // order.
    const json::Value first = run({w.kind, "list", "--per-page", "1"});
    ASSERT_TRUE(first.isArray() && first.array().size() == 1) << json::writeCompact(first);
    record = first.array()[0];
  }
  const std::string id = text(record, "id");
  // Kinds without a site_id get the marker text here. It goes no further, since scoped drops the
  // site for kinds that are not site-scoped and the listing by site is skipped for them.
  const std::string site = text(record, "site_id");
  const std::string value = text(record, w.field);
  // The contains filter below cuts one character from each end, so at least three are needed to
  // leave something. An empty piece would be found in any value and prove nothing.
  ASSERT_GE(value.size(), 3u) << w.field << " of " << json::writeCompact(record);

  // eq: exactly the records with that value, this one among them.
  std::string flag = "--" + w.field + "-eq";
  // The flag is spelled with hyphens but the filter key keeps its underscores: invitation_email
  // gives "--invitation-email-eq", or "invitation_email_eq=" when passed through --filter.
  for (auto& c : flag) c = c == '_' ? '-' : c;
  // Kept apart from the list command because the aggregate further down is given the same filter
  // and must count the same records.
  const Args eqArgs = w.eqFlag ? Args{flag, value} : Args{"--filter", w.field + "_eq=" + value};
  Args eqList{w.kind, "list", "--all"};
  eqList.insert(eqList.end(), eqArgs.begin(), eqArgs.end());
  const json::Value equal = run(eqList);
  EXPECT_TRUE(holdsId(equal, id)) << json::writeCompact(equal);
  // The demo estate may hold other records with this value, so the list can be longer than one,
  // but none in it may differ.
  for (const auto& r : equal.array()) EXPECT_EQ(text(r, w.field), value);

  // cont: a piece of the value from its middle.
  const std::string piece = value.substr(1, value.size() - 2);
  // For "Wharf Hall" the piece is "harf Hal", which matches neither the start nor the end of the
  // value, so a filter that worked as a prefix or suffix match would miss the record.
  const json::Value holding =
      run({w.kind, "list", "--all", "--filter", w.field + "_cont=" + piece});
  EXPECT_TRUE(holdsId(holding, id));
  for (const auto& r : holding.array()) {
    EXPECT_NE(text(r, w.field).find(piece), std::string::npos) << text(r, w.field);
  }

  // gteq and lteq on the creation time: a window of one second holds it.
  const std::string at = text(record, "created_at");
  // Both bounds are the same instant, so the record is found just when each of them includes its
  // own value; an exclusive bound on either side would leave the window empty.
  const json::Value window = run({w.kind, "list", "--all", "--filter", "created_at_gteq=" + at,
                                  "--filter", "created_at_lteq=" + at});
  EXPECT_TRUE(holdsId(window, id));
  for (const auto& r : window.array()) EXPECT_EQ(text(r, "created_at"), at);

  // Every record over small pages, sorted.
  Args allArgs{w.kind, "list", "--all", "--per-page", "7"};
  // The field and its direction travel as one argument, as in "name desc". Without a sort field
  // the flag is left out and the order check below is skipped.
  if (!w.sort.empty()) allArgs.insert(allArgs.end(), {"--s", w.sort + " desc"});
  const json::Value all = run(allArgs);
  ASSERT_TRUE(all.isArray());
  EXPECT_TRUE(holdsId(all, id));
  std::set<std::string> ids;
  for (std::size_t i = 0; i < all.array().size(); ++i) {
    ids.insert(text(all.array()[i], "id"));
    // The first record has no predecessor to compare with, but its id still has to enter the set.
    if (i == 0 || w.sort.empty()) continue;
    const json::Value* prev = all.array()[i - 1].object().find(w.sort);
    const json::Value* cur = all.array()[i].object().find(w.sort);
    ASSERT_TRUE(prev && cur) << w.sort;
    // The order is descending, so a value may not come before its successor in ascending order:
    // levels 8 then 7 pass, 7 then 8 fail, and equal neighbours pass. Nulls are lowest, which puts
    // them at the end.
    EXPECT_FALSE(before(*prev, *cur))
        << "out of order at " << i << ": " << json::writeCompact(*prev) << " then "
        << json::writeCompact(*cur);
  }
  // The set drops repeats, so 15 records with one id twice would leave 14 and show the difference.
  EXPECT_EQ(ids.size(), all.array().size()) << "a record came twice across pages";

  if (!w.groupBy.empty()) {
    // The groups add up to the whole listing; the eq filter counts what the list found.
    const json::Value groups =
        run({w.kind, "aggregate", "--aggregate", "count", "--group-by", w.groupBy});
    ASSERT_TRUE(groups.isArray()) << json::writeCompact(groups);
    // Summed as double because that is compared with the JSON numbers directly; whole counts of
    // this size are exact in it.
    double sum = 0;
    // Records with no value in the grouping field have to be counted in some group as well, or the
    // sum falls short of the listing.
    for (const auto& g : groups.array()) sum += g.object().find("value")->number();
    EXPECT_EQ(sum, static_cast<double>(all.array().size()));
    // No --aggregate is given here, so the check also relies on count being what the command
    // computes by default.
    Args countArgs{w.kind, "aggregate"};
    countArgs.insert(countArgs.end(), eqArgs.begin(), eqArgs.end());
    const json::Value count = run(countArgs);
    // text() writes the number as JSON, so a count of 3 must read "3", with no fraction.
    EXPECT_EQ(text(count, "value"), std::to_string(equal.array().size()));
  }

  if (w.siteScoped) {
    // Goes through the nested "sites <kind> list" command, while the listings above used the
    // top-level group, so both ways to reach the record are covered.
    const json::Value inSite = run({"sites", w.kind, "list", "--all", "--site-id", site});
    EXPECT_TRUE(holdsId(inSite, id));
    for (const auto& r : inSite.array()) EXPECT_EQ(text(r, "site_id"), site);
  }
  // Visits have no get command, so their workflow ends with the aggregates.
  if (w.hasGet) {
    EXPECT_EQ(text(run(scoped("get", site, {id})), "id"), id);
  }
  if (!w.update.empty()) {
    // The id comes first and the flags after it, in the order the command line is documented to be
    // used here: record, then changes.
    Args args = scoped("update", site, {id});
    args.insert(args.end(), w.update.begin(), w.update.end());
    EXPECT_EQ(text(run(args), w.updatedField), w.updatedValue);
    // The line above looks at the answer to the update; this one fetches the record again, which
    // shows that the change was stored and not just echoed.
    EXPECT_EQ(text(run(scoped("get", site, {id})), w.updatedField), w.updatedValue);
  }
  if (w.deletes) {
    // Calls the program directly because run would expect JSON on standard output, and the get
    // that follows is meant to fail with status 4.
    const RunResult gone = portal.cli(scoped("delete", site, {id}));
    EXPECT_EQ(gone.status, 0) << gone.err;
    const RunResult missing = portal.cli(scoped("get", site, {id}));
    EXPECT_EQ(missing.status, 4) << missing.err;
    EXPECT_NE(missing.err.find("not found"), std::string::npos) << missing.err;
  }
}

// The rows that create records lean on parents from the demo estate, such as area-1, building-1,
// floor-1 and tenant-1, and the site-scoped ones are made in site-1. A new row needs a field whose
// value has at least three characters, and empty update flags go with an empty updatedField and
// updatedValue.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PortalWorkflowE2E,
    ::testing::Values(
        // Kinds the command line creates.
        Workflow{"areas",
                 true,
                 {"--name", "Wharf Hall", "--city", "Kiel"},
                 "name",
                 true,
                 "name",
                 "site_id",
                 true,
                 {"--city", "Bremen"},
                 "city",
                 "Bremen",
                 true},
        Workflow{"buildings",
                 true,
                 {"--name", "Dock House", "--area-id", "area-1"},
                 "name",
                 true,
                 "name",
                 "site_id",
                 true,
                 {"--street", "Pier 9"},
                 "street",
                 "Pier 9",
                 true},
        Workflow{"floors",
                 true,
                 {"--name", "Mezzanine", "--building-id", "building-1", "--level", "7"},
                 "name",
                 true,
                 "level",
                 "level",
                 true,
                 {"--level", "8"},
                 "level",
                 "8",
                 true},
        Workflow{"zones",
                 true,
                 {"--name", "Cold Store", "--floor-id", "floor-1"},
                 "name",
                 true,
                 "name",
                 "site_id",
                 true,
                 {"--external-id", "Z-9"},
                 "external_id",
                 "Z-9",
                 true},
        Workflow{"units",
                 true,
                 {"--name", "Locker 99", "--zone-id", "zone-1", "--width", "2.5"},
                 "name",
                 true,
                 "width",
                 "unit_type",
                 true,
                 {"--state", "rented"},
                 "state",
                 "rented",
                 true},
        Workflow{"tenants",
                 false,
                 {"--name", "Acme Storage"},
                 "name",
                 true,
                 "name",
                 "tenant_type",
                 true,
                 {"--tenant-type", "company"},
                 "tenant_type",
                 "company",
                 true},
        Workflow{"tenant-memberships",
                 false,
                 {"--email", "new.member@example.com", "--tenant-id", "tenant-1"},
                 "invitation_email",
                 true,
                 "role",
                 "role",
                 true,
                 {"--role", "admin"},
                 "role",
                 "admin",
                 true},
        Workflow{"rental-agreements",
                 false,
                 {"--name", "Lease 42", "--tenant-id", "tenant-1", "--unit-id", "unit-1"},
                 "name",
                 true,
                 "name",
                 "state",
                 true,
                 {"--state", "ended"},
                 "state",
                 "ended",
                 true},
        Workflow{"interaction-requests",
                 false,
                 {"--account-id", "account-1", "--interaction", "open"},
                 "account_id",
                 true,
                 "id",
                 "interaction",
                 true,
                 {},
                 "",
                 "",
                 false},
        Workflow{"webhook-endpoints",
                 false,
                 {"--url", "https://example.com/hook-a"},
                 "url",
                 false,
                 "",
                 "",
                 true,
                 {"--description", "nightly"},
                 "description",
                 "nightly",
                 true},
        // Kinds the demo estate holds and the command line reads or updates.
        Workflow{
            "accounts", false, {}, "email", true, "created_at", "state", true, {}, "", "", false},
        Workflow{
            "visits", false, {}, "actor", true, "started_at", "origin", false, {}, "", "", false},
        Workflow{"sites",
                 false,
                 {},
                 "name",
                 true,
                 "name",
                 "country_code",
                 true,
                 {"--name", "Harbour Point East"},
                 "name",
                 "Harbour Point East",
                 false},
        Workflow{"locks",
                 true,
                 {},
                 "entrance_id",
                 true,
                 "last_active_at",
                 "lock_state",
                 true,
                 {},
                 "",
                 "",
                 false},
        Workflow{"lock-controllers",
                 true,
                 {},
                 "mac_address",
                 true,
                 "locks_count",
                 "battery_state",
                 true,
                 {},
                 "",
                 "",
                 false},
        Workflow{"gateways", true, {}, "name", true, "name", "state", true, {}, "", "", false},
        Workflow{"terminals", true, {}, "name", true, "name", "state", true, {}, "", "", false},
        Workflow{"network-devices",
                 true,
                 {},
                 "name",
                 true,
                 "last_seen_at",
                 "known",
                 true,
                 {},
                 "",
                 "",
                 false},
        Workflow{"ble-connectors",
                 true,
                 {},
                 "mac_address_ble",
                 true,
                 "firmware_version",
                 "state",
                 true,
                 {},
                 "",
                 "",
                 false},
        Workflow{"entrances",
                 false,
                 {},
                 "name",
                 true,
                 "name",
                 "entrance_type",
                 true,
                 {"--name", "Main Gate"},
                 "name",
                 "Main Gate",
                 false},
        Workflow{
            "elevators", true, {}, "name", true, "name", "elevator_type", true, {}, "", "", false},
        Workflow{"incidents",
                 false,
                 {},
                 "cause_label",
                 true,
                 "opened_at",
                 "kind",
                 true,
                 {},
                 "",
                 "",
                 false}),
    [](const ::testing::TestParamInfo<Workflow>& info) {
      // Hyphens are not allowed in GoogleTest parameter names, so "lock-controllers" is listed as
      // "lock_controllers". The kind has to be unique among the rows, since two instances may not
      // share a name.
      std::string name = info.param.kind;
      for (auto& c : name) c = c == '-' ? '_' : c;
      return name;
    });

}  // namespace
}  // namespace tolvane::testing
