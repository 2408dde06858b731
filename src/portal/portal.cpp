/*
 * Opens the portal's database and takes each request from authorization to answer. Opening first
 * makes sure that the file may be used, then prepares and marks it, may fill in the demo estate,
 * and settles the API key. Each request then runs under one lock: the key is checked, the path and
 * method are matched against the route table, and the operation for the route's command gets a
 * Call with the database, page memory, options and request. Database failures and standard
 * exceptions become 500 answers.
 */
#include "portal/portal.h"

#include <chrono>
#include <exception>
#include <set>

#include "platform/url/url.h"
#include "portal/operations.h"
#include "portal/secrets.h"
#include "portal/seed.h"
#include "portal/values.h"

namespace tolvane::portal {
namespace {

// Splits before decoding, so an encoded slash stays inside its segment: "/areas/a%2Fb" gives
// "areas" and "a/b". A trailing slash adds an empty segment, so "/areas/" has two and does not fit
// a route with one. A path without a leading slash gives none.
std::vector<std::string> segments(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 1;
  if (path.empty() || path[0] != '/') return out;
  while (true) {
    const auto end = path.find('/', start);
    out.push_back(
        url::percentDecode(path.substr(start, end == path.npos ? path.npos : end - start), false));
    if (end == path.npos) break;
    start = end + 1;
  }
  return out;
}

struct Match {
  const Route* route = nullptr;
  std::string siteId, id;
  std::set<std::string> methods;  // the methods the routes with this path take (none: unknown path)
};

Match match(const std::string& method, const std::string& path) {
  // Every route's path split once.
  static const auto split = [] {
    std::vector<std::vector<std::string>> all;
    for (const auto& r : routes()) all.push_back(segments(r.path));
    return all;
  }();
  const auto parts = segments(path);
  Match m;
  for (std::size_t i = 0; i < routes().size(); ++i) {
    const auto& pattern = split[i];
    if (pattern.size() != parts.size()) continue;
    std::string siteId, id;
    bool fits = true;
    for (std::size_t j = 0; j < parts.size() && fits; ++j) {
      if (pattern[j] == "{site_id}") {
        siteId = parts[j];
      } else if (pattern[j] == "{id}") {
        id = parts[j];
      } else {
        fits = pattern[j] == parts[j];
      }
    }
    // A literal segment wins over {id}: /areas/aggregate is the aggregate, not a record.
    if (!fits) continue;
    // Recorded before the method is compared, so that Portal::route can tell a known path with the
    // wrong method (405) from an unknown path (404).
    m.methods.insert(std::string(routes()[i].method));
    if (routes()[i].method != method) continue;
    // A route ending in {id} does not replace an earlier match, but one ending in a literal does,
    // so either order in the table gives the literal.
    if (m.route != nullptr && pattern.back() == "{id}") continue;
    m.route = &routes()[i];
    m.siteId = siteId;
    m.id = id;
  }
  return m;
}

std::string nowText() {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  return formatEpoch(seconds);
}

std::string readMeta(Db& db, const std::string& key) {
  auto s = db.prepare("SELECT value FROM portal_meta WHERE key = ?");
  s->bind({key});
  std::string value;
  if (s->step()) value = s->text(0);
  while (s->step()) {
  }
  return value;
}

void writeMeta(Db& db, const std::string& key, const std::string& value) {
  auto s = db.prepare("INSERT OR REPLACE INTO portal_meta (key, value) VALUES (?, ?)");
  s->bind({key, value});
  s->step();
}

// The portal's mark on its databases (SQLite's application_id, "Tolv") and the version of
// its tables (user_version), so it recognises its own files and leaves others alone.
constexpr std::int64_t kApplicationId = 0x546F6C76;
constexpr std::int64_t kSchemaVersion = 1;

std::int64_t integerOf(Db& db, const std::string& sql) {
  auto s = db.prepare(sql);
  s->bind({});
  std::int64_t value = 0;
  if (s->step()) value = s->integer(0);
  while (s->step()) {
  }
  return value;
}

// Why the database is not one this portal may use, or nothing. Reads only: a refused file
// is left exactly as it was.
std::optional<std::string> foreignDatabase(Db& db, const std::string& path) {
  const std::int64_t id = integerOf(db, "PRAGMA application_id");
  const std::int64_t version = integerOf(db, "PRAGMA user_version");
  const std::int64_t objects = integerOf(db, "SELECT count(*) FROM sqlite_master");
  const bool ours =
      id == kApplicationId ||
      // Made before the mark existed: the portal's own table, nobody else's mark.
      (id == 0 && integerOf(db,
                            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                            "name = 'portal_meta'") == 1);
  if (objects == 0 && id == 0) return std::nullopt;  // new or empty: the portal's to fill
  if (!ours) {
    return "refusing to use " + path + ": it is an SQLite database of another program (it holds " +
           std::to_string(objects) +
           " schema objects and no tolvane-portal mark); point --db at a new file or at one "
           "tolvane-portal made";
  }
  if (version > kSchemaVersion) {
    return "refusing to use " + path + ": its schema version " + std::to_string(version) +
           " is newer than this tolvane-portal knows (" + std::to_string(kSchemaVersion) +
           "); use a newer tolvane-portal";
  }
  return std::nullopt;
}

// Writes only a mark that differs, so reopening a current file sets neither. A file from before
// the marks, or with an older version, is let through by foreignDatabase and gets its marks here.
void markOwn(Db& db) {
  if (integerOf(db, "PRAGMA application_id") != kApplicationId) {
    db.exec("PRAGMA application_id = " + std::to_string(kApplicationId));
  }
  if (integerOf(db, "PRAGMA user_version") != kSchemaVersion) {
    db.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
  }
}

}  // namespace

Portal::Portal(std::unique_ptr<Db> db, PortalOptions options)
    : cursors_(std::make_unique<PageCursors>()), db_(std::move(db)), options_(std::move(options)) {}

// Defined here because destroying the PageCursors needs its full type, which operations.h gives
// and portal.h cannot, being included by it.
Portal::~Portal() = default;

Result<std::unique_ptr<Portal>> Portal::open(const PortalOptions& options) {
  auto db = Db::open(options.db);
  if (!db) return db.error();
  std::unique_ptr<Portal> p(new Portal(std::move(db).value(), options));
  try {
    if (auto refused = foreignDatabase(*p->db_, options.db)) return Error::plain(*refused);
    p->db_->keepDurably();
    // Seeding depends on this result, so a database that already had its tables keeps its records
    // and is not seeded again.
    const bool fresh = createTables(*p->db_);
    markOwn(*p->db_);
    if (fresh && options.seedEstate) seedEstate(*p->db_, options);
    // A key given in the options wins and is not stored; then comes the key in the database; a new
    // one is made last and stored, so that the next start on the same file finds it.
    p->key_ = options.apiKey;
    if (p->key_.empty()) p->key_ = readMeta(*p->db_, "api_key");
    if (p->key_.empty()) {
      p->key_ = newApiKey();
      writeMeta(*p->db_, "api_key", p->key_);
    }
  } catch (const SqlFailure& f) {
    return Error::plain("preparing database " + options.db + ": " + f.message);
  }
  // The key is printed between single quotes for the shell to eval: one from a shared
  // database file gets the same check as --api-key.
  if (!validApiKey(p->key_)) {
    return Error::plain(
        "refusing to start: the key stored in " + options.db +
        " is not a word of printable characters without quotes, so it is not safe to print "
        "for the shell; give a key with --api-key or use another --db file");
  }
  return p;
}

std::optional<Response> Portal::refusal(const std::string& authorization) const {
  if (authorization.empty()) {
    return error(401, "unauthenticated", "Missing API key: send Authorization: Bearer <key>");
  }
  static constexpr std::string_view kScheme = "Bearer ";
  const bool bearer = authorization.compare(0, kScheme.size(), kScheme) == 0;
  // The scheme is tested first because substr throws when the text is shorter than the prefix:
  // "abc" has 3 characters and "Bearer " has 7. The scheme's letter case must match too.
  if (!bearer || !sameSecret(std::string_view(authorization).substr(kScheme.size()), key_)) {
    return error(401, "unauthenticated", "Invalid API key");
  }
  return std::nullopt;
}

std::vector<std::string> Portal::methodsAt(const std::string& path) {
  // The empty method equals no route's, so match only gathers the methods; they come out sorted.
  const Match m = match("", path);
  return {m.methods.begin(), m.methods.end()};
}

Response Portal::error(int status, const std::string& reason, const std::string& message) {
  return errorAnswer(status, reason, message);
}

Response Portal::handle(const Request& request) {
  // One request at a time: the connection, its cached statements and the page memory have no locks
  // of their own.
  std::lock_guard<std::mutex> lock(mu_);
  try {
    return route(request);
  } catch (const SqlFailure& f) {
    return error(500, "internal", "The portal's database failed: " + f.message);
  } catch (const std::exception& e) {
    return error(500, "internal", std::string("The portal failed: ") + e.what());
  }
}

Response Portal::route(const Request& request) {
  // Comes before matching, so without the key known and unknown paths answer alike.
  if (auto refused = refusal(request.authorization)) return *refused;
  const Match m = match(request.method, request.path);
  if (m.route == nullptr) {
    if (!m.methods.empty())
      return error(405, "method_not_allowed", request.method + " is not allowed here");
    return error(404, "route_not_found",
                 "No such endpoint: " + url::percentDecode(request.path, false));
  }
  const Route& r = *m.route;
  // Any change may move rows between pages.
  if (request.method != "GET") cursors_->lastRow.clear();
  // The Call refers to request, m and the portal's members without owning them, so they must
  // outlive it. siteId is null unless the route's path has {site_id}, which is how the operations
  // tell the two apart. kinds() must be in the order of the route's kind values.
  const Call c{*db_,
               *cursors_,
               options_,
               request,
               r,
               kinds()[static_cast<std::size_t>(r.kind)],
               r.path.find("{site_id}") != std::string_view::npos ? &m.siteId : nullptr,
               m.id,
               nowText()};
  switch (r.command) {
    case Command::kList:
      return listRecords(c);
    case Command::kAggregate:
      return aggregateRecords(c);
    case Command::kGet:
      return getRecord(c);
    case Command::kCreate:
      return createRecord(c);
    case Command::kUpdate:
      return updateRecordAnswer(c);
    case Command::kDelete:
      return deleteRecordAnswer(c);
    case Command::kAction:
      return runAction(c);
  }
  return error(500, "internal", "unknown route");
}

}  // namespace tolvane::portal
