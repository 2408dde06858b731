/*
 * Moves records between JSON and SQLite rows, one table per kind. On the way in, readBody checks a
 * body against the route's members and turns it into column assignments, which insertRecord and
 * updateRecord write. On the way out, findRecord selects the list from selectColumns and recordOf
 * reads the row by position, then adds members from the `extra` JSON text. Kind and column names
 * in the SQL come from the schema, while values are bound. createTables has to run before the rest
 * can work.
 */
#include "portal/records.h"

#include <cmath>
#include <limits>

#include "portal/answers.h"
#include "portal/values.h"

namespace tolvane::portal {
namespace {

const char* sqlType(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::kInt:
    case ColumnKind::kBool:
      return "INTEGER";
    case ColumnKind::kReal:
      return "REAL";
    default:
      return "TEXT";
  }
}

ApiError invalid(const std::string& key, const std::string& what) {
  return ApiError{422, "body_value_invalid", key + " must be " + what};
}

// The value of one body member for its column, or the refusal.
std::optional<ApiError> convert(const BodyMember& m, const Column& column, const json::Value& v,
                                SqlValue& out) {
  const std::string key(m.key);
  if (v.isNull()) {
    // Null only where the description allows it: in an update it would empty a field the
    // record must have.
    if (!m.nullable) return ApiError{422, "body_value_invalid", key + " must not be null"};
    // The null is kept as a value, so an update writes NULL to the column, whereas a member left
    // out of the body leaves it alone.
    out = std::monostate{};
    return std::nullopt;
  }
  switch (m.kind) {
    case BodyKind::kText:
    case BodyKind::kTime: {
      if (!v.isString()) return invalid(key, "a string");
      // Either side being a time is enough: a text member that lands in a time column is also
      // rewritten to the stored form, or the column's text order would stop being time order.
      if (column.kind == ColumnKind::kTime || m.kind == BodyKind::kTime) {
        auto t = storedTime(v.string());
        if (!t) return invalid(key, "an RFC 3339 time");
        out = *t;
      } else {
        out = v.string();
      }
      return std::nullopt;
    }
    case BodyKind::kInt: {
      // These tests run before the cast below, since casting a double that the integer type cannot
      // hold is undefined. 3.0 passes as 3; 2.5 fails because its truncation, 2, differs from it.
      if (!v.isNumber() || std::trunc(v.number()) != v.number() ||
          v.number() < std::numeric_limits<std::int32_t>::min() ||
          v.number() > std::numeric_limits<std::int32_t>::max()) {
        return invalid(key, "a 32-bit whole number");
      }
      out = column.kind == ColumnKind::kReal ? SqlValue(v.number())
                                             : SqlValue(static_cast<std::int64_t>(v.number()));
      return std::nullopt;
    }
    case BodyKind::kFloat:
      if (!v.isNumber() || std::fabs(v.number()) > std::numeric_limits<float>::max()) {
        return invalid(key, "a number");
      }
      out = v.number();
      return std::nullopt;
    case BodyKind::kBool:
      if (!v.isBool()) return invalid(key, "true or false");
      out = std::int64_t{v.boolean() ? 1 : 0};
      return std::nullopt;
    case BodyKind::kTexts:
      if (!v.isArray()) return invalid(key, "a list of strings");
      for (const auto& e : v.array())
        if (!e.isString()) return invalid(key, "a list of strings");
      out = json::writeCompact(v);
      return std::nullopt;
    case BodyKind::kMap:
      if (!v.isObject()) return invalid(key, "an object");
      out = json::writeCompact(v);
      return std::nullopt;
  }
  return invalid(key, "valid");
}

// A member `<thing>_id` names a record of the kind `<thing>s` when there is one.
std::optional<ApiError> checkReference(Db& db, const Column& column, const SqlValue& v) {
  // `site_id` loses its last three characters and gains an "s", giving the table `sites`. The
  // length test comes first because on a shorter name size minus 3 can wrap around, and compare
  // would throw.
  const std::string name(column.name);
  if (name.size() < 4 || name.compare(name.size() - 3, 3, "_id") != 0) return std::nullopt;
  const Kind* target = kindByTable(name.substr(0, name.size() - 3) + "s");
  const auto* id = std::get_if<std::string>(&v);
  // A null value holds no string and passes, so a nullable reference can be cleared. A name that
  // leads to no kind passes too.
  if (target == nullptr || id == nullptr) return std::nullopt;
  if (recordExists(db, *target, *id)) return std::nullopt;
  return ApiError{422, "reference_unknown", name + " \"" + *id + "\" names no record"};
}

}  // namespace

const Kind* kindByTable(std::string_view table) {
  for (const auto& k : kinds())
    if (k.table == table) return &k;
  return nullptr;
}

bool createTables(Db& db) {
  bool fresh = true;
  {
    // Asked before anything is created, because afterwards `portal_meta` exists in either case.
    auto probe = db.prepare("SELECT count(*) FROM sqlite_master WHERE name = 'portal_meta'");
    probe->bind({});
    if (probe->step()) fresh = probe->integer(0) == 0;
    while (probe->step()) {
    }
  }
  Transaction tx(db);
  db.exec("CREATE TABLE IF NOT EXISTS portal_meta (key TEXT PRIMARY KEY, value TEXT)");
  db.exec(
      "CREATE TABLE IF NOT EXISTS webhook_deliveries (row_seq INTEGER PRIMARY KEY "
      "AUTOINCREMENT, id TEXT UNIQUE, endpoint_id TEXT, event_type TEXT, status TEXT, "
      "attempts INTEGER, created_at TEXT, updated_at TEXT)");
  db.exec(
      "CREATE INDEX IF NOT EXISTS webhook_deliveries_endpoint ON webhook_deliveries "
      "(endpoint_id, row_seq)");
  for (const auto& k : kinds()) {
    // AUTOINCREMENT keeps SQLite from handing out a deleted row's number again. Ids are built from
    // row_seq, so without it a new record could take the id of a deleted one.
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoteName(k.table) +
                      " (row_seq INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const auto& c : k.columns) {
      sql += ", " + quoteName(c.name) + " " + sqlType(c.kind);
      // SQLite lets several NULLs stand in a UNIQUE column, so insertRecord can add a row first
      // and set its id after.
      if (c.name == "id") sql += " UNIQUE";
    }
    sql += ", extra TEXT)";
    db.exec(sql);
    if (k.column("site_id") != nullptr) {
      db.exec("CREATE INDEX IF NOT EXISTS " + quoteName(std::string(k.table) + "_site") + " ON " +
              quoteName(k.table) + " (site_id)");
    }
  }
  tx.commit();
  return fresh;
}

std::string selectColumns(const Kind& kind) {
  std::string out;
  for (const auto& c : kind.columns) out += quoteName(c.name) + ", ";
  return out + "extra";
}

json::Object recordOf(const Kind& kind, const Statement& row, int first) {
  std::vector<json::Member> members;
  // Must match the order of selectColumns. After the loop `i` stands on `extra`: with five columns
  // and `first` = 1, the columns are at 1 to 5 and `extra` at 6.
  int i = first;
  for (const auto& c : kind.columns) {
    members.emplace_back(std::string(c.name), jsonOf(c.kind, row.value(i)));
    ++i;
  }
  json::Object out = json::Object::fromDocumentOrder(std::move(members));
  if (!row.isNull(i)) {
    auto extra = json::parse(row.text(i));
    if (extra && extra->isObject()) {
      // Only the members the description is told of (answers.h) leave the portal.
      for (const auto& [name, value] : extra->object())
        if (out.find(name) == nullptr && isOwnMember(kind.table, name)) out.set(name, value);
    }
  }
  return out;
}

std::optional<json::Object> findRecord(Db& db, const Kind& kind, const std::string& id,
                                       const std::string* siteId) {
  std::string sql =
      "SELECT " + selectColumns(kind) + " FROM " + quoteName(kind.table) + " WHERE id = ?";
  std::vector<SqlValue> args{id};
  // With a site given, a record of another site gives the same empty result as a missing one.
  if (siteId != nullptr) {
    sql += " AND site_id = ?";
    args.emplace_back(*siteId);
  }
  auto s = db.prepare(sql);
  s->bind(args);
  if (!s->step()) return std::nullopt;
  json::Object record = recordOf(kind, *s);
  while (s->step()) {
  }
  return record;
}

bool recordExists(Db& db, const Kind& kind, const std::string& id) {
  auto s = db.prepare("SELECT 1 FROM " + quoteName(kind.table) + " WHERE id = ?");
  s->bind({id});
  const bool found = s->step();
  // Steps on only if there was a row: SQLite starts a finished statement over when it is stepped
  // again.
  while (found && s->step()) {
  }
  return found;
}

std::string idPrefix(const Kind& kind) {
  std::string group(kind.group);
  if (!group.empty() && group.back() == 's') group.pop_back();
  return group + "-";
}

// The first failure is returned, and by then `out` and `loose` may already hold earlier members,
// so use them only when no error comes back. The database is read for references but not written.
std::optional<ApiError> readBody(Db& db, const Kind& kind, const std::vector<BodyMember>& members,
                                 const std::string& body, Assignments& out, Loose* loose) {
  if (!validUtf8(body)) return ApiError{422, "body_invalid", "The body is not valid UTF-8"};
  auto parsed = json::parse(body);
  if (!parsed) return ApiError{422, "body_invalid", "The body is not JSON: " + parsed.error().msg};
  if (!parsed->isObject()) return ApiError{422, "body_invalid", "The body is not a JSON object"};
  const json::Object& object = parsed->object();
  for (const auto& [name, value] : object) {
    bool known = false;
    for (const auto& m : members) known = known || m.key == name;
    if (!known) return ApiError{422, "body_member_unknown", "Unknown member " + name};
  }
  for (const auto& m : members) {
    const json::Value* v = object.find(m.key);
    if (v == nullptr) {
      if (m.required) {
        return ApiError{422, "body_member_missing", std::string(m.key) + " is required"};
      }
      continue;
    }
    const Column* column = kind.column(m.key);
    if (column == nullptr) {
      // A column made on the spot lets convert handle a member the table lacks; the member's own
      // kind picks the checks.
      const Column own{m.key, m.kind == BodyKind::kTime ? ColumnKind::kTime : ColumnKind::kText,
                       false, false};
      SqlValue value;
      if (auto err = convert(m, own, *v, value)) return err;
      if (loose != nullptr) loose->emplace_back(std::string(m.key), std::move(value));
      continue;
    }
    SqlValue value;
    if (auto err = convert(m, *column, *v, value)) return err;
    if (auto err = checkReference(db, *column, value)) return err;
    out.emplace_back(column, std::move(value));
  }
  return std::nullopt;
}

// The row goes in without an id, because the id contains the row number SQLite picks; a second
// statement then sets it. Row 7 of "accounts" becomes "account-7".
std::string insertRecord(Db& db, const Kind& kind, const Assignments& values,
                         const json::Object& extra, const std::string& now) {
  // Names, marks and args grow together, which keeps each placeholder on its value. `values`
  // should leave out created_at and updated_at, already listed here.
  std::string names = "created_at, updated_at, extra";
  std::string marks = "?, ?, ?";
  // No extra members is NULL, which reading a record skips without parsing.
  std::vector<SqlValue> args{
      now, now, extra.empty() ? SqlValue() : SqlValue(json::writeCompact(json::Value(extra)))};
  for (const auto& [column, value] : values) {
    names += ", " + quoteName(column->name);
    marks += ", ?";
    args.push_back(value);
  }
  auto insert = db.prepare("INSERT INTO " + quoteName(kind.table) + " (" + names + ") VALUES (" +
                           marks + ")");
  insert->bind(args);
  insert->step();
  // Read straight after the insert: a later insert on this connection would replace it.
  const std::int64_t seq = db.lastInsertRowid();
  const std::string id = idPrefix(kind) + std::to_string(seq);
  auto name = db.prepare("UPDATE " + quoteName(kind.table) + " SET id = ? WHERE row_seq = ?");
  name->bind({id, seq});
  name->step();
  return id;
}

void updateRecord(Db& db, const Kind& kind, const std::string& id, const Assignments& values,
                  const std::string& now) {
  // Starting with updated_at keeps the SET list valid when `values` is empty. An id that matches
  // no row changes nothing and is not reported.
  std::string sets = "updated_at = ?";
  std::vector<SqlValue> args{now};
  for (const auto& [column, value] : values) {
    sets += ", " + quoteName(column->name) + " = ?";
    args.push_back(value);
  }
  args.emplace_back(id);
  auto s = db.prepare("UPDATE " + quoteName(kind.table) + " SET " + sets + " WHERE id = ?");
  s->bind(args);
  s->step();
}

void setExtra(Db& db, const Kind& kind, const std::string& id, const json::Object& members,
              const std::string& now) {
  // json_patch merges: {"a":1,"b":2} patched with {"b":null,"c":3} becomes {"a":1,"c":3}, so null
  // removes a member and unnamed ones stay. coalesce is needed because a patch on NULL gives NULL.
  auto s = db.prepare("UPDATE " + quoteName(kind.table) +
                      " SET extra = json_patch(coalesce(extra, '{}'), ?), updated_at = ? "
                      "WHERE id = ?");
  s->bind({json::writeCompact(json::Value(members)), now, id});
  s->step();
}

// Removes this row alone: the tables declare no foreign keys, so records that name this id keep
// it.
bool deleteRecord(Db& db, const Kind& kind, const std::string& id) {
  auto s = db.prepare("DELETE FROM " + quoteName(kind.table) + " WHERE id = ?");
  s->bind({id});
  s->step();
  return db.changes() > 0;
}

}  // namespace tolvane::portal
