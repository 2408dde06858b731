// The local portal without its HTTP front: one request in, one answer out, with the records
// in an SQLite database. Safe to call from several threads; requests run one at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/result.h"
#include "portal/db.h"
#include "portal/query.h"

namespace tolvane::portal {

struct PageCursors;

struct Request {
  std::string method;
  std::string path;  // as sent: segments are decoded one by one, so an id may hold '/'
  QueryPairs query;  // decoded, in order
  std::string authorization;
  std::string body;
};

struct Response {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct PortalOptions {
  std::string db = ":memory:";
  std::string apiKey;  // empty: the database's key, or a new random one
  std::uint64_t seed = 1;
  bool seedEstate = true;
  std::int64_t accounts = 250;
  std::int64_t searchLimit = 10000;     // candidates a search collects before it stops
  std::optional<std::int64_t> seedNow;  // the demo estate's "now", in Unix seconds
};

class Portal {
 public:
  static Result<std::unique_ptr<Portal>> open(const PortalOptions& options);

  Response handle(const Request& request);
  const std::string& apiKey() const { return key_; }
  // The 401 answer for a request with this Authorization header, or nothing when it holds
  // the key. Needs only the request head, so the HTTP front asks before reading a body.
  std::optional<Response> refusal(const std::string& authorization) const;
  // An answer in the API's error shape, for failures outside handle() (oversized bodies).
  static Response error(int status, const std::string& reason, const std::string& message);
  ~Portal();

 private:
  Portal(std::unique_ptr<Db> db, PortalOptions options);
  Response route(const Request& request);

  std::mutex mu_;
  std::unique_ptr<PageCursors> cursors_;
  std::unique_ptr<Db> db_;
  PortalOptions options_;
  std::string key_;
};

}  // namespace tolvane::portal
