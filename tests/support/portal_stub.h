// A stand-in for the portal (and the release server) in tests: a small HTTP/1.1 server on
// 127.0.0.1 that records every request exactly as it arrived and answers what the test
// scripted, faults included.
//
//   tolvane::testing::PortalStub stub;                      // plain HTTP, free port
//   stub.on("GET", "/rest/v1/sites", {.status = 200, .body = "[]"});
//   ... point the client at stub.baseUrl() ...
//   EXPECT_EQ(stub.requests().at(0).target, "/rest/v1/sites?page=2");
//
// Choosing the answer for a request, first match wins:
//   1. the queue (`enqueue`), oldest first, each entry used once;
//   2. a route (`on`) for the exact method and raw path (the target up to '?');
//      method "*" matches any method;
//   3. the handler (`handle`), which sees the recorded request;
//   4. otherwise 404 with the body "no scripted answer for <METHOD> <target>".
//
// HTTPS: `PortalStub stub(PortalStub::Tls::On)` creates a throw-away CA and a certificate
// for localhost and 127.0.0.1 signed by it; `caFile()` names the CA's PEM file, for
// SSL_CERT_FILE. Without trusting it, clients must refuse the server.
//
// All members are safe to call while the server runs; the destructor stops it, cutting
// short any scripted delay.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::testing {

struct RecordedRequest {
  std::string method;
  std::string target;   // raw request target, byte for byte: path, '?' and raw query
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;                                          // de-chunked if sent chunked
  int connection = 0;  // number of the TCP connection it came on (1, 2, ...)

  std::string path() const;                         // target up to '?'
  std::string rawQuery() const;                     // target after '?', "" when none
  bool hasHeader(std::string_view name) const;      // name without regard to case
  std::string header(std::string_view name) const;  // first value, "" when absent
};

struct StubResponse {
  int status = 200;
  // Reason phrase; absent: the standard text for the status; "" sends none.
  std::optional<std::string> reason{};
  std::vector<std::pair<std::string, std::string>> headers{};
  std::string body{};
  // Content-Length is added from the body unless `headers` has one (or Transfer-Encoding),
  // or `declaredLength` overrides it. Announcing more than the body and then closing
  // makes a body cut off mid-way.
  std::optional<std::size_t> declaredLength{};
  // Lines written verbatim after the headers (no CRLF needed), e.g. a line with no colon.
  std::vector<std::string> rawHeaderLines{};

  std::chrono::milliseconds delayBeforeHeaders{0};
  std::chrono::milliseconds delayMidBody{0};  // pause after the first half of the body
  bool close = false;                         // close the connection after this answer
  bool reset = false;  // answer nothing: abort the connection with a TCP reset
};

class PortalStub {
 public:
  enum class Tls { Off, On };

  explicit PortalStub(Tls tls = Tls::Off);
  ~PortalStub();
  PortalStub(const PortalStub&) = delete;
  PortalStub& operator=(const PortalStub&) = delete;

  int port() const;
  // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>", no trailing '/'.
  std::string baseUrl() const;
  // The same server under another host name, e.g. "localhost", for cross-host redirects.
  std::string baseUrlFor(std::string_view host) const;
  // PEM file of the test CA; empty without TLS.
  std::string caFile() const;

  void on(std::string method, std::string path, StubResponse response);
  void enqueue(StubResponse response);
  void handle(std::function<StubResponse(const RecordedRequest&)> handler);

  std::vector<RecordedRequest> requests() const;
  std::size_t requestCount() const;
  // TCP connections accepted so far (TLS handshakes that failed included).
  int acceptedConnections() const;
  // Forgets the recorded requests (not the scripted answers or the connection count).
  void clearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tolvane::testing
