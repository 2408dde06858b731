// A thin owner of one SQLite connection: prepared statements cached by their text, values
// always bound as parameters.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/result.h"

namespace tolvane::portal {

using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

class Statement {
 public:
  explicit Statement(sqlite3_stmt* s) : s_(s) {}
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Clears earlier bindings and results, then binds `args` to ?1, ?2, ...
  void bind(const std::vector<SqlValue>& args);
  // True while a row is available; false at the end. A failure is thrown as
  // SqlFailure and turned into a 500 answer at the request boundary.
  bool step();

  int columns() const { return sqlite3_column_count(s_); }
  bool isNull(int i) const { return sqlite3_column_type(s_, i) == SQLITE_NULL; }
  std::int64_t integer(int i) const { return sqlite3_column_int64(s_, i); }
  double real(int i) const { return sqlite3_column_double(s_, i); }
  std::string text(int i) const;
  SqlValue value(int i) const;

 private:
  sqlite3_stmt* s_;
};

struct SqlFailure {
  std::string message;
};

class Db {
 public:
  // ":memory:" or a file path; a file is created when missing.
  static Result<std::unique_ptr<Db>> open(const std::string& path);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // A file database: write-ahead log with full syncs (a committed change survives the
  // process being killed). Changes the file for good, so it comes after the file is
  // known to be the portal's.
  void keepDurably();
  // Runs SQL without parameters (schema, transactions). Throws SqlFailure.
  void exec(const std::string& sql);
  // The statement for `sql`, prepared once and kept (shared, so a caller's statement
  // outlives a cache flush). Throws SqlFailure.
  std::shared_ptr<Statement> prepare(const std::string& sql);
  std::int64_t lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }

 private:
  explicit Db(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  bool memory_ = false;
  std::map<std::string, std::shared_ptr<Statement>> cache_;
};

// BEGIN on construction, ROLLBACK unless commit() ran.
class Transaction {
 public:
  explicit Transaction(Db& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (!done_) {
      try {
        db_.exec("ROLLBACK");
      } catch (const SqlFailure&) {  // nothing left to undo
      }
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    db_.exec("COMMIT");
    done_ = true;
  }

 private:
  Db& db_;
  bool done_ = false;
};

// "name" with embedded quotes doubled; names come from the API description only.
std::string quoteName(std::string_view name);

}  // namespace tolvane::portal
