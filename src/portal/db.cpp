/*
 * Runs SQL on one SQLite connection. Db::open sets the connection up and registers fold(); prepare
 * hands out cached statements, which a caller binds and then steps until step() returns false.
 * Failures after opening are thrown as SqlFailure, while open itself catches them and returns an
 * Error.
 */
#include "portal/db.h"

#include "portal/casefold.h"

namespace tolvane::portal {
namespace {

// Many differing filter combinations would otherwise keep every statement ever seen.
constexpr std::size_t kMaxCachedStatements = 512;

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  throw SqlFailure{what + ": " + sqlite3_errmsg(db)};
}

// fold(text): the text with Unicode simple case folding, for search (SQLite's lower() only
// knows ASCII).
void foldFunction(sqlite3_context* ctx, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  // The text is fetched before its length, because fetching may convert the value and the length
  // must be that of the UTF-8 form.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const std::string out =
      caseFolded(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(args[0]))));
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since `out` is gone when this returns.
  sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

}  // namespace

void Statement::bind(const std::vector<SqlValue>& args) {
  // SQLite refuses to bind while a statement is mid-run, so the reset comes first. Clearing leaves
  // parameters without a value NULL instead of holding the previous caller's.
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
  int i = 1;
  for (const auto& a : args) {
    if (const auto* n = std::get_if<std::int64_t>(&a)) {
      sqlite3_bind_int64(s_, i, *n);
    } else if (const auto* d = std::get_if<double>(&a)) {
      sqlite3_bind_double(s_, i, *d);
    } else if (const auto* t = std::get_if<std::string>(&a)) {
      sqlite3_bind_text(s_, i, t->data(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(s_, i);
    }
    ++i;
  }
}

bool Statement::step() {
  const int rc = sqlite3_step(s_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) {
    // Ready for the next use. Calling step() again after false would run the statement anew with
    // the same bindings.
    sqlite3_reset(s_);
    return false;
  }
  sqlite3* db = sqlite3_db_handle(s_);
  sqlite3_reset(s_);
  fail(db, "step");
}

std::string Statement::text(int i) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
  // NULL reads as an empty string; isNull() tells the two apart.
  if (p == nullptr) return {};
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, i)));
}

SqlValue Statement::value(int i) const {
  switch (sqlite3_column_type(s_, i)) {
    case SQLITE_INTEGER:
      return integer(i);
    case SQLITE_FLOAT:
      return real(i);
    case SQLITE_NULL:
      return std::monostate{};
    default:
      return text(i);
  }
}

Result<std::unique_ptr<Db>> Db::open(const std::string& path) {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // A failed open can still leave a handle, which holds the message and must be closed after
  // reading it.
  if (rc != SQLITE_OK) {
    std::string msg = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    sqlite3_close(raw);
    return Error::plain("opening database " + path + ": " + msg);
  }
  // Owned from here on, so the error return below closes the connection too.
  std::unique_ptr<Db> db(new Db(raw));
  sqlite3_create_function_v2(raw, "fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                             nullptr, foldFunction, nullptr, nullptr, nullptr);
  try {
    db->exec("PRAGMA foreign_keys = OFF");
    // Another process on the same file (a second portal, the sqlite3 shell) makes writes
    // wait a moment rather than fail.
    db->exec("PRAGMA busy_timeout = 5000");
    db->memory_ = path == ":memory:";
  } catch (const SqlFailure& f) {
    return Error::plain("opening database " + path + ": " + f.message);
  }
  return db;
}

Db::~Db() {
  // sqlite3_close refuses while statements are alive, so the cache goes first. Callers must have
  // let go of theirs by then as well.
  cache_.clear();
  sqlite3_close(db_);
}

void Db::keepDurably() {
  if (memory_) return;
  exec("PRAGMA journal_mode = WAL");
  exec("PRAGMA synchronous = FULL");
}

void Db::exec(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err != nullptr ? err : "unknown error";
    sqlite3_free(err);
    throw SqlFailure{msg};
  }
}

// Callers with the same text share one statement, so a second use must not start while the first
// is still reading rows: bind() would reset it.
std::shared_ptr<Statement> Db::prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it != cache_.end()) return it->second;
  if (cache_.size() >= kMaxCachedStatements) cache_.clear();
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &s, nullptr) != SQLITE_OK) {
    fail(db_, "prepare");
  }
  return cache_.emplace(sql, std::make_shared<Statement>(s)).first->second;
}

std::string quoteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace tolvane::portal
