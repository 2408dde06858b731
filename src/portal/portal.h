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
#include "portal/exchange.h"

namespace tolvane::portal {

struct PageCursors;

class Portal {
 public:
  static Result<std::unique_ptr<Portal>> open(const PortalOptions& options);

  Response handle(const Request& request);
  const std::string& apiKey() const { return key_; }
  // The 401 answer for a request with this Authorization header, or nothing when it holds
  // the key. Needs only the request head, so the HTTP front asks before reading a body.
  std::optional<Response> refusal(const std::string& authorization) const;
  // The methods the routes at this path take, in name order; none for a path no route has.
  // Needs only the request line, so the HTTP front refuses before reading a body.
  static std::vector<std::string> methodsAt(const std::string& path);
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
