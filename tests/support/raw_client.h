// A client connection to a local server that sends bytes exactly as given, over TCP or TLS
// (no certificate check), for tests that speak HTTP as a hostile or odd client would.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <string>
#include <string_view>

namespace tolvane::testing {

class RawClient {
 public:
  // Connects to 127.0.0.1:port; with `tls`, also completes a TLS handshake.
  explicit RawClient(int port, bool tls = false);
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  bool connected() const { return connected_; }
  // False once the server stops taking bytes (it answered and closed), or after five
  // seconds without progress.
  bool send(std::string_view bytes);
  // Everything the server sends until it closes or `wait` passes.
  std::string answer(std::chrono::milliseconds wait = std::chrono::seconds(5));
  // Whether the server closed the connection (seen by the last read).
  bool closed() const { return closed_; }

 private:
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  bool connected_ = false;
  bool closed_ = false;
};

// One chunk of a chunked request body, `size` spaces.
std::string spacesChunk(std::size_t size);

// The status of the first line of an HTTP answer, or 0 without one.
int statusOf(const std::string& answer);

}  // namespace tolvane::testing
