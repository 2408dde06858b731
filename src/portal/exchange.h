// What the portal takes and gives for one request, and how it is opened: the plain records
// the HTTP front, the operations and the seed share, apart from the Portal class.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "portal/query.h"

namespace tolvane::portal {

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

}  // namespace tolvane::portal
