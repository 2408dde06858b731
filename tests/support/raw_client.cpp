/*
 * Opens one loopback connection, sends bytes unaltered over plain TCP or TLS, and collects what
 * comes back. If connecting or the handshake fails, the object stays unconnected: sending then
 * returns false and reading returns an empty string. Two small helpers build a request chunk and
 * read the status from an answer.
 */
#include "tests/support/raw_client.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <sstream>

#include "tests/support/loopback.h"

namespace tolvane::testing {

using Clock = std::chrono::steady_clock;

RawClient::RawClient(int port, bool tls) : fd_(connectToLoopback(port)) {
  if (fd_ < 0) return;
  // Set before the handshake, so that a silent server cannot block SSL_connect, or a later read or
  // write, for good.
  timeval tv{5, 0};
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  if (tls) {
    // A write to a connection the server has closed fails instead of ending the test.
    std::signal(SIGPIPE, SIG_IGN);
    ctx_ = SSL_CTX_new(TLS_client_method());
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    if (SSL_connect(ssl_) != 1) return;
  }
  connected_ = true;
}

RawClient::~RawClient() {
  if (ssl_ != nullptr) SSL_free(ssl_);
  if (ctx_ != nullptr) SSL_CTX_free(ctx_);
  if (fd_ >= 0) close(fd_);
}

bool RawClient::send(std::string_view bytes) {
  if (!connected_) return false;
  if (ssl_ != nullptr) {
    while (!bytes.empty()) {
      const int n = SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(bytes.size());
}

std::string RawClient::answer(std::chrono::milliseconds wait) {
  std::string out;
  if (!connected_) return out;
  const auto deadline = Clock::now() + wait;
  char buf[16384];
  while (true) {
    // Bytes that OpenSSL has already decrypted no longer show up on the socket, so poll could wait
    // in vain for them; they are read first.
    if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return out;
    }
    const ssize_t n =
        ssl_ != nullptr ? SSL_read(ssl_, buf, sizeof buf) : recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) {
      closed_ = true;
      return out;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
}

// The size line is in hex: 16 gives "10", then 16 spaces. Size 0 gives "0" and an empty line,
// which ends a chunked body.
std::string spacesChunk(std::size_t size) {
  std::ostringstream s;
  s << std::hex << size << "\r\n" << std::string(size, ' ') << "\r\n";
  return s.str();
}

// "HTTP/1.1 " takes 9 characters and the status 3, hence the minimum of 12.
int statusOf(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 && answer.size() >= 12 ? std::stoi(answer.substr(9, 3))
                                                                  : 0;
}

}  // namespace tolvane::testing
