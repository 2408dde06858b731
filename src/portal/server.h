// The portal's HTTP(S) front: every request goes to Portal::handle, one log line per request
// goes to standard error.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/base/result.h"
#include "portal/portal.h"

namespace tolvane::portal {

// What one client may cost the portal, in one place. A client past a limit gets its answer
// at once (413, 431, 408 or 503 in the API's error shape) and the connection is closed.
namespace limits {
// A request body, counted after decoding (chunked, gzip, brotli): a small compressed body
// cannot inflate past it.
inline constexpr std::size_t kBody = 1 << 20;
// A request head (request line and header lines), in bytes and in lines: a header flood
// costs at most this much memory per connection.
inline constexpr std::size_t kHeadBytes = 32 * 1024;
inline constexpr std::size_t kHeaderLines = 100;
// The whole head (and a TLS handshake) must arrive within this from the first byte: a
// client trickling header lines holds a worker no longer.
inline constexpr std::chrono::seconds kHeadTime{10};
// Each wait for a body's next bytes or for room to write an answer: a stalled peer frees
// its worker.
inline constexpr std::chrono::seconds kReadTimeout{5};
inline constexpr std::chrono::seconds kWriteTimeout{5};
// Keep-alive is chosen for scripts: a paged listing asks for its next page as soon as one
// arrives, so one connection may serve a whole listing (10,000 pages: a million records at
// 100 a page) instead of reconnecting every few pages, while the idle time stays short
// because an idle connection holds a worker: a client that stops asking frees it within
// 5 s. A connection past the count is closed and the client reconnects, queuing behind any
// waiting ones, so a busy client cannot keep a worker from others for ever.
inline constexpr std::chrono::seconds kKeepAliveIdle{5};
inline constexpr std::size_t kKeepAliveRequests = 10000;
// Connections served at once, one worker thread each: a dozen slow or idle clients, or a
// few scripts each keeping one connection for a whole listing, leave workers for others.
inline constexpr std::size_t kWorkers = 32;
// Accepted connections waiting for a worker; one more is answered 503 at once.
inline constexpr std::size_t kWaiting = 64;
// After a refusal the client may still be sending: up to this much time and these many
// bytes are read and dropped before closing, since closing with bytes unread resets the
// connection and can destroy the answer before the client reads it.
inline constexpr std::chrono::milliseconds kLingerTime{500};
inline constexpr std::size_t kLingerBytes = 1 << 20;
// Connections the system holds until the portal accepts them (the library listens with 5):
// a burst of clients is not turned away, or delayed by seconds of SYN retries.
inline constexpr int kBacklog = 128;
}  // namespace limits

struct ServeOptions {
  std::string host = "127.0.0.1";
  int port = 7480;              // 0: any free port
  std::string tlsCert, tlsKey;  // both set: HTTPS
  bool log = true;
  std::size_t maxBody = limits::kBody;  // larger bodies are refused with 413
};

// Binds, calls `listening` with the base URL, and serves until SIGINT or SIGTERM arrives.
// The caller must have blocked those signals in every thread (see blockStopSignals).
Status serve(Portal& portal, const ServeOptions& options,
             const std::function<void(const std::string& baseUrl)>& listening);

// Blocks SIGINT and SIGTERM in the calling thread and in the threads it starts later, so
// that serve() receives them by waiting instead of the process dying in the middle of a
// write.
void blockStopSignals();

// The request target as the log shows it: bounded, control characters replaced, and the
// key masked in every form a request line can carry it (raw or percent-encoded, in any mix
// of cases of the escapes).
std::string logTarget(const std::string& target, const std::string& key);

}  // namespace tolvane::portal
