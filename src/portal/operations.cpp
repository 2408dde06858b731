/*
 * Answers list, aggregate, get, create, update and delete requests for whatever kind of record the
 * route names. Checks return an optional ApiError, and the first one found ends the request as an
 * error answer. List and aggregate build their condition from the query string in the same way; a
 * list then reads one page, while an aggregate reads the selected rows and tallies them in memory.
 * The writes check the site, and the body where there is one, before they change a row. The page
 * memory in the Call carries state from one list to the next.
 */
#include "portal/operations.h"

#include <algorithm>
#include <map>

#include "portal/answers.h"
#include "portal/buckets.h"
#include "portal/query.h"
#include "portal/values.h"

namespace tolvane::portal {
namespace {

// Buckets one aggregate answer may hold once empty ones are filled in.
constexpr std::size_t kMaxBuckets = 100000;
// Page ends remembered at most; more start the memory afresh.
constexpr std::size_t kMaxCursors = 4096;

std::string sqlText(const SqlValue& v) {
  if (const auto* n = std::get_if<std::int64_t>(&v)) return std::to_string(*n);
  if (const auto* d = std::get_if<double>(&v)) return json::formatNumber(*d);
  if (const auto* t = std::get_if<std::string>(&v)) return *t;
  return "";
}

std::optional<ApiError> checkSite(const Call& c) {
  if (c.siteId == nullptr) return std::nullopt;
  const Kind* sites = kindByTable("sites");
  if (sites != nullptr && recordExists(c.db, *sites, *c.siteId)) return std::nullopt;
  return notFound("Site " + *c.siteId);
}

std::string singular(const Kind& kind) {
  std::string words(kind.group);
  std::replace(words.begin(), words.end(), '-', ' ');
  if (!words.empty() && words.back() == 's') words.pop_back();
  words[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(words[0])));
  return words;
}

// The WHERE condition shared by list and aggregate: filters, site, scopes, then the search
// index's candidates. Sets `truncated` when the index stopped collecting early.
std::optional<ApiError> listCondition(const Call& c, Condition& where, bool& truncated) {
  Filters f;
  if (auto err = readFilters(c.kind, c.request.query, f)) return err;
  if (auto err = checkSite(c)) return err;
  where = f.plain;
  if (c.siteId != nullptr) where.add("site_id = ?", {*c.siteId});
  if (auto err = addScopes(c, where)) return err;
  truncated = false;
  if (f.hasSearch()) {
    const std::string table = quoteName(c.kind.table);
    auto count = c.db.prepare("SELECT count(*) FROM (SELECT 1 FROM " + table + " WHERE 1" +
                              f.search.sql + " LIMIT ?)");
    auto args = f.search.args;
    // One more than the limit is enough to tell: with 10000 the count stops at 10001, which is
    // truncated, while exactly 10000 matches are not.
    args.emplace_back(c.options.searchLimit + 1);
    count->bind(args);
    if (count->step()) truncated = count->integer(0) > c.options.searchLimit;
    // Runs the statement to its end; a cached one left on a row would keep its read of the
    // database open.
    while (count->step()) {
    }
    // The same arguments now bind the real limit, the last question mark of the subquery. The cap
    // applies to the search's own matches, before site and plain filters narrow them, so a
    // truncated search can leave out records that pass those filters.
    args.back() = c.options.searchLimit;
    where.add("row_seq IN (SELECT row_seq FROM " + table + " WHERE 1" + f.search.sql +
                  " ORDER BY row_seq LIMIT ?)",
              std::move(args));
  }
  return std::nullopt;
}

// Takes one value a row and ignores NULL, as SQL aggregates do, so avg divides by the rows that
// have a value. Text, such as a stored time, is counted and takes part in min and max but adds
// nothing to the sum.
struct Accumulator {
  std::int64_t count = 0;
  double sum = 0;
  std::optional<SqlValue> min, max;

  void add(const SqlValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return;
    ++count;
    if (const auto* n = std::get_if<std::int64_t>(&v)) sum += static_cast<double>(*n);
    if (const auto* d = std::get_if<double>(&v)) sum += *d;
    if (!min || v < *min) min = v;
    if (!max || *max < v) max = v;
  }
};

struct AggregateSpec {
  std::string function = "count";  // count, sum, avg, min, max
  const Column* field = nullptr;
};

// No parameter, or "count", leaves the defaults in `out`. Otherwise the text is split at the first
// colon: "sum:x" gives the function sum and the field x. Times can be ordered but not added up, so
// min and max take them and sum and avg do not; "count:x" is refused.
std::optional<ApiError> readAggregate(const Kind& kind, const QueryPairs& q, AggregateSpec& out) {
  const std::string* text = lastValue(q, "aggregate");
  if (text == nullptr || *text == "count") return std::nullopt;
  const auto colon = text->find(':');
  const std::string fn = text->substr(0, colon);
  const std::string field = colon == std::string::npos ? "" : text->substr(colon + 1);
  const Column* column = kind.column(field);
  const bool numeric =
      column != nullptr && (column->kind == ColumnKind::kInt || column->kind == ColumnKind::kReal);
  const bool ordered = numeric || (column != nullptr && column->kind == ColumnKind::kTime);
  if (((fn == "sum" || fn == "avg") && numeric) || ((fn == "min" || fn == "max") && ordered)) {
    out.function = fn;
    out.field = column;
    return std::nullopt;
  }
  return ApiError{
      422, "aggregate_unknown",
      "Cannot compute \"" + *text + "\": use count, or sum, avg, min or max and a numeric field"};
}

json::Value resultOf(const AggregateSpec& wanted, const Accumulator& a) {
  const ColumnKind kind = wanted.field != nullptr ? wanted.field->kind : ColumnKind::kInt;
  if (wanted.function == "count") return static_cast<double>(a.count);
  if (wanted.function == "sum") return a.sum;
  // Over no values, count and sum are 0 but avg, min and max are null; this return also keeps the
  // division below from a zero count and the optionals from being read while empty.
  if (a.count == 0) return nullptr;
  if (wanted.function == "avg") return a.sum / static_cast<double>(a.count);
  return jsonOf(kind, wanted.function == "min" ? *a.min : *a.max);
}

// group_by: a column, or a time field and a bucket ("created_at:day").
struct Grouping {
  const Column* column = nullptr;
  std::optional<Bucket> bucket;
};

std::optional<ApiError> readGrouping(const Call& c, Grouping& out) {
  const std::string* g = lastValue(c.request.query, "group_by");
  if (g == nullptr) return std::nullopt;
  const auto colon = g->find(':');
  out.column = c.kind.column(g->substr(0, colon));
  if (colon != std::string::npos) out.bucket = bucketNamed(g->substr(colon + 1));
  // A colon with an unknown bucket name leaves `bucket` empty, which would look like plain
  // grouping by the column; the colon is tested again so that this is refused.
  const bool fits = out.column != nullptr && out.column->kind != ColumnKind::kJson &&
                    (colon == std::string::npos ||
                     (out.bucket.has_value() && out.column->kind == ColumnKind::kTime));
  if (fits) return std::nullopt;
  return ApiError{422, "group_by_unknown",
                  "Cannot group " + std::string(c.kind.group) + " by \"" + *g +
                      "\": name a column, or a time field and a bucket"};
}

// range_from and range_to, in epoch seconds.
struct Window {
  std::optional<std::int64_t> from, to;
};

std::optional<ApiError> readWindow(const Call& c, const Grouping& grouping, Condition& where,
                                   Window& out) {
  struct End {
    const char* key;
    std::optional<std::int64_t>* into;
    const char* comparison;
  };
  // Both ends are inclusive. Each is kept in two forms: the stored-time text, which the SQL
  // compares with the column, and epoch seconds, from which groupRows works out the buckets to
  // fill.
  for (End e : {End{"range_from", &out.from, " >= ?"}, End{"range_to", &out.to, " <= ?"}}) {
    const std::string* v = lastValue(c.request.query, e.key);
    if (v == nullptr) continue;
    auto t = storedTime(*v);
    if (!t) {
      return ApiError{422, "parameter_invalid", std::string(e.key) + " must be an RFC 3339 time"};
    }
    *e.into = *epochSeconds(*t);
    // The window narrows the data only where it has a time field to apply to.
    if (grouping.bucket) where.add(quoteName(grouping.column->name) + e.comparison, {*t});
  }
  return std::nullopt;
}

// The aggregate of the whole selection, or of each group value, or of each time bucket.
struct Tallies {
  // tally fills one of the three, as the grouping asks. The maps are ordered, so groups come out
  // by ascending value, with NULL first, and buckets by ascending key.
  Accumulator whole;
  std::map<SqlValue, Accumulator> byValue;
  std::map<std::int64_t, Accumulator> byBucket;
};

Tallies tally(const Call& c, const Grouping& grouping, const AggregateSpec& wanted,
              const Condition& where) {
  // Constants stand in for a missing group or field, so the group is column 0 and the value column
  // 1 in each case; a plain count reads 1 from every row, which is not NULL and so is counted.
  const std::string groupSql =
      grouping.column != nullptr ? quoteName(grouping.column->name) : "NULL";
  const std::string valueSql = wanted.field != nullptr ? quoteName(wanted.field->name) : "1";
  auto s = c.db.prepare("SELECT " + groupSql + ", " + valueSql + " FROM " +
                        quoteName(c.kind.table) + " WHERE 1" + where.sql);
  s->bind(where.args);
  Tallies out;
  while (s->step()) {
    const SqlValue v = s->value(1);
    if (grouping.column == nullptr) {
      out.whole.add(v);
    } else if (grouping.bucket) {
      // A row without a time belongs to no bucket and is left out, whereas NULL in the plain
      // grouping below forms a group of its own.
      if (s->isNull(0)) continue;
      auto seconds = epochSeconds(s->text(0));
      if (seconds) out.byBucket[bucketOf(*grouping.bucket, *seconds)].add(v);
    } else {
      out.byValue[s->value(0)].add(v);
    }
  }
  return out;
}

// One row a group; a bucketed window holds every bucket in it, empty ones too.
std::optional<ApiError> groupRows(const Grouping& grouping, const AggregateSpec& wanted,
                                  const Window& window, Tallies& tallies, json::Array& rows) {
  auto row = [&](json::Value key, const Accumulator& a) {
    rows.emplace_back(json::Object{{"group", std::move(key)}, {"value", resultOf(wanted, a)}});
  };
  if (!grouping.bucket) {
    for (const auto& [k, a] : tallies.byValue) row(jsonOf(grouping.column->kind, k), a);
    return std::nullopt;
  }
  auto& byBucket = tallies.byBucket;
  if (window.from || window.to) {
    // Fill the window; an end not given follows the data.
    const std::int64_t lo = window.from        ? *window.from
                            : byBucket.empty() ? 0
                                               : byBucket.begin()->first;
    const std::int64_t hi = window.to          ? *window.to
                            : byBucket.empty() ? -1
                                               : byBucket.rbegin()->first;
    // The limit keeps a wide window with a fine bucket from building a huge answer: twelve years
    // by the hour are about 105,000 buckets, over the 100,000 allowed.
    auto keys = bucketsBetween(*grouping.bucket, lo, hi, kMaxBuckets);
    if (!keys) {
      return ApiError{422, "range_too_large",
                      "The window holds more than " + std::to_string(kMaxBuckets) + " buckets"};
    }
    // Adds only the missing keys; buckets that tally filled keep their numbers. The new ones show
    // 0 for count and sum and null for the others.
    for (auto k : *keys) byBucket.try_emplace(k);
  }
  for (const auto& [k, a] : byBucket) row(bucketLabel(*grouping.bucket, k), a);
  return std::nullopt;
}

}  // namespace

Response jsonAnswer(int status, const json::Value& body) {
  Response r;
  r.status = status;
  r.body = json::writeCompact(body);
  return r;
}

Response errorAnswer(int status, const std::string& reason, const std::string& message) {
  json::Object body{{"error_code", status}, {"message", message}};
  if (!reason.empty()) body.set("reason", reason);
  return jsonAnswer(status, json::Value(std::move(body)));
}

Response errorAnswer(const ApiError& e) {
  return errorAnswer(e.status, e.reason, e.message);
}

Response listRecords(const Call& c) {
  Condition where;
  bool truncated = false;
  if (auto err = listCondition(c, where, truncated)) return errorAnswer(*err);
  std::string orderBy;
  if (auto err = readSort(c.kind, c.request.query, orderBy)) return errorAnswer(*err);
  Paging paging;
  if (auto err = readPaging(c.request.query, paging)) return errorAnswer(*err);

  // In creation order, a page after one already served starts right after its last row.
  const bool creationOrder = orderBy == "row_seq ASC";
  // The key holds what decides which rows a page has: condition, page size, offset, table and
  // arguments. The sort is left out because only creation order uses the memory.
  std::string query = where.sql + "|" + std::to_string(paging.perPage) + "|" +
                      std::to_string(paging.offset) + "|" + std::string(c.kind.table);
  // The type index keeps equal texts apart: the integer 1 gives "1:1" and the string "1" gives
  // "3:1".
  for (const auto& a : where.args) query += "|" + std::to_string(a.index()) + ":" + sqlText(a);
  auto previous = creationOrder
                      ? c.cursors.lastRow.find(query + "#" + std::to_string(paging.page - 1))
                      : c.cursors.lastRow.end();
  auto args = where.args;
  std::string sql = "SELECT " + selectColumns(c.kind) + ", row_seq FROM " +
                    quoteName(c.kind.table) + " WHERE 1" + where.sql;
  if (previous != c.cursors.lastRow.end()) {
    sql += " AND row_seq > ? ORDER BY row_seq LIMIT ?";
    args.emplace_back(previous->second);
    // One row beyond the page shows whether another page follows, without a count.
    args.emplace_back(paging.perPage + 1);
  } else {
    sql += " ORDER BY " + orderBy + " LIMIT ? OFFSET ?";
    args.emplace_back(paging.perPage + 1);
    // Page 3 of 20 rows with an offset of 5 skips 5 + 2 * 20 = 45 rows.
    args.emplace_back(paging.offset + (paging.page - 1) * paging.perPage);
  }
  auto s = c.db.prepare(sql);
  s->bind(args);
  json::Array rows;
  bool more = false;
  std::int64_t last = 0;
  // row_seq follows the columns of selectColumns, one more than kind.columns lists: with 5 listed
  // it is at index 6.
  const int seqColumn = static_cast<int>(c.kind.columns.size()) + 1;
  while (s->step()) {
    if (static_cast<std::int64_t>(rows.size()) == paging.perPage) {
      // The extra row is neither shown nor taken as `last`, or the next page would begin one row
      // too late. The loop goes on so that the statement reaches its end.
      more = true;
      continue;
    }
    rows.emplace_back(recordOf(c.kind, *s));
    last = s->integer(seqColumn);
  }
  if (creationOrder && more) {
    // Forgetting page ends costs speed, not rows: a page whose predecessor is unknown is found by
    // OFFSET again.
    if (c.cursors.lastRow.size() >= kMaxCursors) c.cursors.lastRow.clear();
    c.cursors.lastRow[query + "#" + std::to_string(paging.page)] = last;
  }
  Response r = jsonAnswer(200, json::Value(std::move(rows)));
  if (more) r.headers.emplace_back(kNextPageHeader, std::to_string(paging.page + 1));
  if (truncated) r.headers.emplace_back(kSearchTruncatedHeader, "true");
  return r;
}

Response aggregateRecords(const Call& c) {
  Condition where;
  bool truncated = false;
  if (auto err = listCondition(c, where, truncated)) return errorAnswer(*err);
  std::string orderBy;
  // The order has no use here, but reading it refuses a bad sort just as the list does.
  if (auto err = readSort(c.kind, c.request.query, orderBy)) return errorAnswer(*err);
  AggregateSpec wanted;
  if (auto err = readAggregate(c.kind, c.request.query, wanted)) return errorAnswer(*err);
  Grouping grouping;
  if (auto err = readGrouping(c, grouping)) return errorAnswer(*err);
  Window window;
  // Comes after readGrouping, whose column it compares, and before tally, which runs the condition
  // it extends.
  if (auto err = readWindow(c, grouping, where, window)) return errorAnswer(*err);

  Tallies tallies = tally(c, grouping, wanted, where);
  Response r;
  if (grouping.column == nullptr) {
    r = jsonAnswer(200, json::Object{{"value", resultOf(wanted, tallies.whole)}});
  } else {
    json::Array rows;
    if (auto err = groupRows(grouping, wanted, window, tallies, rows)) return errorAnswer(*err);
    r = jsonAnswer(200, json::Value(std::move(rows)));
  }
  if (truncated) r.headers.emplace_back(kSearchTruncatedHeader, "true");
  return r;
}

Response getRecord(const Call& c) {
  if (auto err = checkSite(c)) return errorAnswer(*err);
  auto record = findRecord(c.db, c.kind, c.id, c.siteId);
  if (!record) return errorAnswer(notFound(singular(c.kind) + " " + c.id));
  if (auto err = embedIncludes(c, *record)) return errorAnswer(*err);
  return jsonAnswer(200, json::Value(std::move(*record)));
}

Response createRecord(const Call& c) {
  if (auto err = checkSite(c)) return errorAnswer(*err);
  Assignments values;
  if (auto err = readBody(c.db, c.kind, c.route.body, c.request.body, values, nullptr)) {
    return errorAnswer(*err);
  }
  if (c.siteId != nullptr) values.emplace_back(c.kind.column("site_id"), *c.siteId);
  json::Object extra;
  onCreate(c, values, extra);
  // The write and its read-back in one transaction: another portal or the sqlite3 shell on
  // the same file cannot delete the new record in between.
  Transaction tx(c.db);
  const std::string id = insertRecord(c.db, c.kind, values, extra, c.now);
  auto record = findRecord(c.db, c.kind, id, nullptr);
  tx.commit();
  if (!record) return errorAnswer(notFound(singular(c.kind) + " " + id));
  return jsonAnswer(201, json::Value(std::move(*record)));
}

Response updateRecordAnswer(const Call& c) {
  if (auto err = checkSite(c)) return errorAnswer(*err);
  // Check, write and read back in one transaction, so a delete through another connection
  // lands before (404) or after (this answer), never in between.
  Transaction tx(c.db);
  // The site is part of this lookup only: updateRecord and the read-back go by id alone, so
  // without it a record could be changed through another site's path. Returning from here or from
  // the body check rolls back.
  if (!findRecord(c.db, c.kind, c.id, c.siteId)) {
    return errorAnswer(notFound(singular(c.kind) + " " + c.id));
  }
  Assignments values;
  if (auto err = readBody(c.db, c.kind, c.route.body, c.request.body, values, nullptr)) {
    return errorAnswer(*err);
  }
  updateRecord(c.db, c.kind, c.id, values, c.now);
  auto record = findRecord(c.db, c.kind, c.id, nullptr);
  tx.commit();
  if (!record) return errorAnswer(notFound(singular(c.kind) + " " + c.id));
  return jsonAnswer(200, json::Value(std::move(*record)));
}

Response deleteRecordAnswer(const Call& c) {
  if (auto err = checkSite(c)) return errorAnswer(*err);
  // Looks the record up with its site first, because deleteRecord takes the id alone.
  if (!findRecord(c.db, c.kind, c.id, c.siteId)) {
    return errorAnswer(notFound(singular(c.kind) + " " + c.id));
  }
  // Deleted meanwhile by another connection: the same answer as before the check.
  if (!deleteRecord(c.db, c.kind, c.id)) {
    return errorAnswer(notFound(singular(c.kind) + " " + c.id));
  }
  Response r;
  r.status = 204;
  return r;
}

}  // namespace tolvane::portal
