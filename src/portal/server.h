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

// What one client, and all of them together, may cost the portal, in one place. The HTTP
// library reads the requests; a client past a limit gets its answer (413, 415, 431, 408 or
// 503 in the API's error shape) and the connection is closed.
namespace limits {
// A request body, counted after decoding (chunked, gzip, deflate): a small compressed body
// cannot inflate past it.
inline constexpr std::size_t kBody = 1 << 20;
// Bodies being read at once, all connections together: a few hundred clients each sending
// a body just under kBody slowly cannot take the portal's memory. A body past it gets 503.
inline constexpr std::size_t kBodiesInFlight = 16 << 20;
// A request head (request line and header lines), in bytes and in header lines: a header
// flood costs at most this much memory per connection.
inline constexpr std::size_t kHeadBytes = 32 * 1024;
inline constexpr std::size_t kHeaderLines = 100;
// Memory the library may use for one connection: the head, its header table and the read
// buffer. Twice kHeadBytes, so that a head just past kHeadBytes still gets the portal's own
// 431 (a head past this gets the library's 431).
inline constexpr std::size_t kConnectionMemory = 2 * kHeadBytes;
// A request head (and a TLS handshake) must be complete within this from the moment the
// connection opened or the previous answer went out: a client trickling header lines holds
// its connection no longer.
inline constexpr std::chrono::seconds kHeadTime{10};
// How often the head deadline is checked: it fires at most this late.
inline constexpr std::chrono::milliseconds kHeadCheck{200};
// A connection on which nothing moves for this long (no request, no body bytes, the answer
// not taken) is closed. Short, because scripts ask for their next page at once, while each
// open connection takes one of kConnections.
inline constexpr std::chrono::seconds kIdle{5};
// Connections served at once. A connection holds a slot and at most kConnectionMemory,
// never a thread, so idle and slow clients leave the rest answered.
inline constexpr std::size_t kConnections = 256;
// Connections past kConnections that still get a 503 (once their head arrives) rather than
// a bare close; past both the library closes new connections at once.
inline constexpr std::size_t kBusyAnswered = 64;
// After a refusal while a body arrives, up to this much more of it is read and dropped
// before closing (the client is told at once): closing with bytes unread resets the
// connection, which can destroy the answer before the client reads it.
inline constexpr std::size_t kLingerBytes = 1 << 20;
// Threads that run the connections' events (reads, writes, handlers). Requests reach the
// database one at a time anyway; a second thread keeps the others moving while one waits.
inline constexpr unsigned kThreads = 2;
// Connections the system holds until the portal accepts them: a burst of clients is not
// turned away, or delayed by seconds of SYN retries.
inline constexpr unsigned kBacklog = 128;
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
