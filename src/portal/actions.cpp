// What some kinds do beyond the common operations: the named actions, the visits' `active`
// scope, new records' server-made members and the records an event embeds.
#include <optional>

#include "portal/operations.h"
#include "portal/secrets.h"
#include "portal/values.h"

namespace tolvane::portal {
namespace {

// Deliveries one page of `deliveries` returns when no limit is given, and at most.
constexpr std::int64_t kDefaultDeliveries = 20;
// A larger limit is lowered to this without an error: limit=500 gives pages of 100.
constexpr std::int64_t kMaxDeliveries = 100;

// Reads columns by position, so the order must match the SELECT in deliveries(). That query's
// eighth column, row_seq, is left out here because it serves just as the cursor.
json::Object deliveryOf(const Statement& s) {
  return json::Object{{"id", s.text(0)},
                      {"webhook_endpoint_id", s.text(1)},
                      {"event_type", s.text(2)},
                      {"status", s.text(3)},
                      {"attempts", static_cast<double>(s.integer(4))},
                      {"created_at", s.text(5)},
                      {"updated_at", s.text(6)}};
}

// Pages by row_seq instead of an offset: the cursor is the row_seq of the last delivery sent, and
// the next page starts strictly after it. Rows added between two calls therefore don't shift the
// pages.
Response deliveries(const Call& c) {
  std::int64_t limit = kDefaultDeliveries;
  std::int64_t after = 0;
  if (const std::string* v = lastValue(c.request.query, "limit")) {
    auto n = parseInteger(*v);
    if (!n || *n < 1) {
      return errorAnswer(ApiError{422, "parameter_invalid", "limit must be a whole number from 1"});
    }
    limit = std::min(*n, kMaxDeliveries);
  }
  // An empty cursor counts as none and starts at the first page.
  if (const std::string* v = lastValue(c.request.query, "cursor"); v != nullptr && !v->empty()) {
    auto n = parseInteger(*v);
    if (!n || *n < 0) {
      return errorAnswer(
          ApiError{422, "cursor_invalid", "cursor \"" + *v + "\" is not one of ours"});
    }
    after = *n;
  }
  auto s = c.db.prepare(
      "SELECT id, endpoint_id, event_type, status, attempts, created_at, updated_at, row_seq "
      "FROM webhook_deliveries WHERE endpoint_id = ? AND row_seq > ? ORDER BY row_seq LIMIT ?");
  // Asks for one row beyond the page to learn whether another page exists. With limit 20 and 21
  // matches, 20 are sent, the 21st just sets `more`, and next_cursor is the 20th row's row_seq.
  s->bind({c.id, after, limit + 1});
  json::Array rows;
  std::int64_t last = 0;
  bool more = false;
  while (s->step()) {
    if (static_cast<std::int64_t>(rows.size()) == limit) {
      more = true;
      continue;
    }
    rows.emplace_back(deliveryOf(*s));
    last = s->integer(7);
  }
  json::Value next = more ? json::Value(std::to_string(last)) : json::Value(nullptr);
  return jsonAnswer(200, json::Object{{"deliveries", std::move(rows)}, {"next_cursor", next}});
}

// Sends nothing itself: failed deliveries created within the window, both ends included, are
// marked delivered and their attempts go up by one. A repeat over the same window doesn't count
// those rows again, since they are no longer failed.
Response recover(const Call& c, const Loose& loose) {
  // Without a since value the lower bound stays empty, which sorts before any other text; until
  // defaults to the time of the call.
  std::string since, until = c.now;
  for (const auto& [key, value] : loose) {
    if (const auto* t = std::get_if<std::string>(&value)) (key == "since" ? since : until) = *t;
  }
  auto s = c.db.prepare(
      "UPDATE webhook_deliveries SET status = 'delivered', attempts = attempts + 1, "
      "updated_at = ? WHERE endpoint_id = ? AND status = 'failed' AND created_at >= ? AND "
      "created_at <= ?");
  s->bind({c.now, c.id, since, until});
  s->step();
  // Read straight after the UPDATE has run, before another statement can change the count.
  const int recovered = c.db.changes();
  return jsonAnswer(200, json::Object{{"recovered", recovered},
                                      {"since", since},
                                      {"until", until},
                                      {"webhook_endpoint_id", c.id}});
}

// The invitation goes to the address a membership is created with or moved to.
void alsoInvitationEmail(const Kind& kind, Assignments& values) {
  const Column* invitation = kind.column("invitation_email");
  if (invitation == nullptr) return;
  // Walks a copy, because emplace_back on `values` may reallocate it and invalidate the loop's
  // iterators.
  for (const auto& [column, value] : Assignments(values)) {
    if (column->name == "email") values.emplace_back(invitation, value);
  }
}

}  // namespace

// Adds a condition just for parameters the route declares, so `active` has no effect on other
// routes.
std::optional<ApiError> addScopes(const Call& c, Condition& where) {
  for (auto key : c.route.params) {
    if (key != "active") continue;
    const std::string* v = lastValue(c.request.query, key);
    if (v == nullptr) continue;
    auto b = filterValue(ColumnKind::kBool, *v);
    if (!b) return ApiError{422, "parameter_invalid", "active must be true or false"};
    // A visit runs until it has an end.
    where.add(std::get<std::int64_t>(*b) != 0 ? "json_extract(extra, '$.ended_at') IS NULL"
                                              : "json_extract(extra, '$.ended_at') IS NOT NULL",
              {});
  }
  return std::nullopt;
}

// Adds to both destinations before the record is written: `values` holds table columns, `extra`
// the JSON members that have no column.
void onCreate(const Call& c, Assignments& values, json::Object& extra) {
  if (c.kind.table == "tenant_memberships") {
    extra.set("pin_code", randomDigits(6));
    alsoInvitationEmail(c.kind, values);
  } else if (c.kind.table == "webhook_endpoints") {
    extra.set("secret", webhookSecret());
    extra.set("enabled", true);
  }
}

// Finds the target by naming pattern: "site" needs a member site_id on the event and a table
// called sites. If either is missing the answer is 422.
std::optional<ApiError> embedIncludes(const Call& c, json::Object& record) {
  if (c.kind.table != "events") return std::nullopt;
  // Every include key counts: include=site&include=unit is include=site,unit.
  std::vector<std::string> names;
  for (const auto& [key, list] : c.request.query) {
    if (key != "include") continue;
    // Splits at commas and skips empty items: "site,,unit" gives site and unit. The `<=` lets
    // start reach the end of the list, where the last round finds nothing to add.
    for (std::size_t start = 0; start <= list.size();) {
      std::size_t end = list.find(',', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) names.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const auto& name : names) {
    const json::Value* link = record.find(name + "_id");
    const Kind* target = kindByTable(name + "s");
    if (link == nullptr || target == nullptr) {
      return ApiError{422, "include_unknown", "Events cannot include \"" + name + "\""};
    }
    // A link that is no string, or whose record is gone, is embedded as null rather than refused.
    json::Value embedded = nullptr;
    if (link->isString()) {
      if (auto found = findRecord(c.db, *target, link->string(), nullptr)) embedded = *found;
    }
    record.set(name, std::move(embedded));
  }
  return std::nullopt;
}

// Looks the record up first, so an unknown id gives 404 even when the body is invalid too.
// Changing actions then write, read the record back and commit; an error return before that leaves
// without a commit.
Response runAction(const Call& c) {
  const std::string_view action = c.route.action;
  // A changing action checks, writes and reads back in one transaction, so a delete through
  // another connection lands before (404) or after (this answer), never in between.
  std::optional<Transaction> tx;
  if (action != "deliveries") tx.emplace(c.db);
  if (!findRecord(c.db, c.kind, c.id, c.siteId)) {
    return errorAnswer(notFound(std::string(c.kind.group) + " record " + c.id));
  }
  Assignments values;
  Loose loose;
  if (!c.route.body.empty()) {
    if (auto err = readBody(c.db, c.kind, c.route.body, c.request.body, values, &loose)) {
      return errorAnswer(*err);
    }
  }
  // Must return before the code below, which uses `tx`: this action only reads and never opened a
  // transaction.
  if (action == "deliveries") return deliveries(c);
  if (action == "recover") {
    // Commits on its own because it answers with a summary, not with the record the other actions
    // read back.
    Response r = recover(c, loose);
    tx->commit();
    return r;
  }
  if (action == "regenerate_pin_code") {
    setExtra(c.db, c.kind, c.id, json::Object{{"pin_code", randomDigits(6)}}, c.now);
  } else if (action == "rotate_secret") {
    setExtra(c.db, c.kind, c.id, json::Object{{"secret", webhookSecret()}}, c.now);
  } else if (action == "enable") {
    setExtra(c.db, c.kind, c.id, json::Object{{"enabled", true}}, c.now);
  } else if (action == "migrate_to_new_email_address") {
    // The new address must be copied to the invitation column before the update, so that one write
    // moves both.
    alsoInvitationEmail(c.kind, values);
    updateRecord(c.db, c.kind, c.id, values, c.now);
  } else {
    return errorAnswer(
        ApiError{501, "", "The portal does not know the action " + std::string(action)});
  }
  // No site is passed this time; the first lookup has already applied that check.
  auto record = findRecord(c.db, c.kind, c.id, nullptr);
  tx->commit();
  if (!record) return errorAnswer(notFound(std::string(c.kind.group) + " record " + c.id));
  return jsonAnswer(200, json::Value(std::move(*record)));
}

}  // namespace tolvane::portal
