// The portal's HTTP(S) front: every request goes to Portal::handle, one log line per request
// goes to standard error.
#pragma once

#include <functional>
#include <string>

#include "platform/base/result.h"
#include "portal/portal.h"

namespace tolvane::portal {

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 7480;              // 0: any free port
  std::string tlsCert, tlsKey;  // both set: HTTPS
  bool log = true;
  std::size_t maxBody = 1 << 20;  // larger bodies are refused with 413
};

// Binds, calls `listening` with the base URL, and serves until SIGINT or SIGTERM arrives.
// The caller must have blocked those signals in every thread (see blockStopSignals).
Status serve(Portal& portal, const ServeOptions& options,
             const std::function<void(const std::string& baseUrl)>& listening);

// Blocks SIGINT and SIGTERM in the calling thread and in the threads it starts later, so
// that serve() receives them by waiting instead of the process dying in the middle of a
// write.
void blockStopSignals();

}  // namespace tolvane::portal
