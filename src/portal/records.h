// Tables, rows and bodies: where a kind's records live and how they read and change.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "portal/api_error.h"
#include "portal/db.h"
#include "portal/schema.h"

namespace tolvane::portal {

// Creates every kind's table (and the portal's own tables) when missing. Returns whether
// the database was new.
bool createTables(Db& db);

// "id","created_at",...,extra: the columns a record is read from, in schema order.
std::string selectColumns(const Kind& kind);
// The record at the statement's current row, read from selectColumns(kind) starting at `first`.
json::Object recordOf(const Kind& kind, const Statement& row, int first = 0);

// The record with this id (and, for a site-scoped kind, in this site).
std::optional<json::Object> findRecord(Db& db, const Kind& kind, const std::string& id,
                                       const std::string* siteId);
bool recordExists(Db& db, const Kind& kind, const std::string& id);

// A kind's ids: its singular name and the row number, "rental-agreement-12".
std::string idPrefix(const Kind& kind);

using Assignments = std::vector<std::pair<const Column*, SqlValue>>;
// Body members the kind keeps no column for (an action's parameters), by key.
using Loose = std::vector<std::pair<std::string, SqlValue>>;

// Reads a JSON body against the route's members: unknown members, values of the wrong kind,
// missing required members and references to records that do not exist are refused.
std::optional<ApiError> readBody(Db& db, const Kind& kind, const std::vector<BodyMember>& members,
                                 const std::string& body, Assignments& out, Loose* loose);

// Inserts a record and returns its id. `extra` holds members beyond the kind's columns.
std::string insertRecord(Db& db, const Kind& kind, const Assignments& values,
                         const json::Object& extra, const std::string& now);
// Sets the given columns (and updated_at) of the record with this id.
void updateRecord(Db& db, const Kind& kind, const std::string& id, const Assignments& values,
                  const std::string& now);
// Replaces members of the record's extra object.
void setExtra(Db& db, const Kind& kind, const std::string& id, const json::Object& members,
              const std::string& now);
bool deleteRecord(Db& db, const Kind& kind, const std::string& id);

const Kind* kindByTable(std::string_view table);

}  // namespace tolvane::portal
