#include "portal/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/text.h"
#include "portal/api_description.h"
#include "portal/values.h"

namespace tolvane::portal {

// Own code around cpp-httplib 0.11 (Debian's build), and why: its settings give the body
// limit for a Content-Length, the time-outs and keep-alive, but it reads header lines
// without bound in size, count or time, reads chunked and compressed bodies whole before
// any limit applies, reads the body before a handler could refuse the key, and queues
// connections without bound behind a fixed pool. So the server below reads every
// connection through its own Stream (Connection: head limits and deadline, time-outs, TLS),
// serves it in its own bounded pool, checks the key in the pre-routing handler (which runs
// on the head alone) and reads bodies through a content reader that counts decoded bytes.

namespace {

using Clock = std::chrono::steady_clock;

thread_local Clock::time_point requestStart;

// Whether `text` at `at` spells the key, each character raw or as %XX (either case of
// hex); the length of that spelling, or 0.
std::size_t keyAt(const std::string& text, std::size_t at, const std::string& key) {
  std::size_t i = at;
  for (const char want : key) {
    if (i >= text.size()) return 0;
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      if (static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)) != want) return 0;
      i += 3;
    } else if (text[i] == want) {
      ++i;
    } else {
      return 0;
    }
  }
  return i - at;
}

std::string masked(const std::string& text, const std::string& key) {
  if (key.empty()) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t n = keyAt(text, i, key); n > 0) {
      out += "***";
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// The query of the request target only: httplib also files a form-encoded body under its
// params, and a body must never pass for filters.
QueryPairs queryOf(const std::string& target) {
  QueryPairs out;
  const auto q = target.find('?');
  if (q == std::string::npos) return out;
  std::string_view rest(target);
  rest.remove_prefix(q + 1);
  if (const auto hash = rest.find('#'); hash != rest.npos) rest = rest.substr(0, hash);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest = amp == rest.npos ? std::string_view() : rest.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    out.emplace_back(percentDecode(pair.substr(0, eq), true),
                     eq == pair.npos ? std::string() : percentDecode(pair.substr(eq + 1), true));
  }
  return out;
}

void answer(const Response& r, httplib::Response& res) {
  res.status = r.status;
  for (const auto& [name, value] : r.headers) res.set_header(name, value);
  if (r.status != 204) res.set_content(r.body, "application/json");
}

int pollFor(int fd, short events, Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  pollfd p{fd, events, 0};
  int rc;
  do {
    rc = poll(&p, 1, static_cast<int>(left.count()));
  } while (rc < 0 && errno == EINTR);
  return rc;
}

// One client connection as httplib reads and writes it: a plain or TLS socket, with the
// head's limits and deadline and the read and write time-outs applied.
class Connection final : public httplib::Stream {
 public:
  Connection(int sock, SSL* ssl, bool log) : sock_(sock), ssl_(ssl), log_(log) {}

  // The TLS handshake, within the head's time.
  bool handshake() {
    if (ssl_ == nullptr) return true;
    const auto deadline = Clock::now() + limits::kHeadTime;
    while (true) {
      const int rc = SSL_accept(ssl_);
      if (rc == 1) return true;
      if (!waitSsl(rc, deadline)) return false;
    }
  }

  // Waits up to the keep-alive idle time for the next request; false when none comes or
  // the server stops.
  bool awaitRequest(const std::function<bool()>& running) {
    const auto deadline = Clock::now() + limits::kKeepAliveIdle;
    while (begin_ == end_ && (ssl_ == nullptr || SSL_pending(ssl_) == 0)) {
      if (!running() || Clock::now() >= deadline) return false;
      const int rc =
          pollFor(sock_, POLLIN, std::min(deadline, Clock::now() + std::chrono::milliseconds(200)));
      if (rc < 0) return false;
      if (rc > 0) break;
    }
    // A new request: its head is counted and timed afresh.
    inHead_ = true;
    headBytes_ = headLines_ = lineLength_ = 0;
    headDeadline_ = Clock::now() + limits::kHeadTime;
    closeAfter_ = false;
    requestStart = Clock::now();
    return true;
  }

  // Answers the request at once and ends the connection: httplib's own answer, if any, is
  // dropped.
  void refuse(int status, const char* reason, const std::string& message) {
    if (refused_) return;
    refused_ = true;
    const Response r = Portal::error(status, reason, message);
    const char* text = status == 408   ? "Request Timeout"
                       : status == 413 ? "Payload Too Large"
                       : status == 431 ? "Request Header Fields Too Large"
                                       : "Service Unavailable";
    const std::string raw =
        "HTTP/1.1 " + std::to_string(status) + " " + text +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(r.body.size()) +
        "\r\nConnection: close\r\n\r\n" + r.body;
    send(raw.data(), raw.size());
    if (log_) std::fprintf(stderr, "- - %d: %s\n", status, message.c_str());
  }

  void closeAfterThisRequest() { closeAfter_ = true; }
  bool closing() const { return closeAfter_ || refused_; }
  bool refused() const { return refused_; }

  void shutdown() {
    if (ssl_ != nullptr && !refused_) SSL_shutdown(ssl_);
  }

  bool is_readable() const override {
    if (begin_ != end_ || (ssl_ != nullptr && SSL_pending(ssl_) > 0)) return true;
    return pollFor(sock_, POLLIN, Clock::now() + limits::kReadTimeout) > 0;
  }
  bool is_writable() const override {
    return !refused_ && pollFor(sock_, POLLOUT, Clock::now() + limits::kWriteTimeout) > 0;
  }

  ssize_t read(char* ptr, size_t size) override {
    if (refused_) return -1;
    if (begin_ == end_) {
      const ssize_t n = fill();
      if (n <= 0) return n;
    }
    std::size_t n = std::min(size, end_ - begin_);
    if (inHead_) {
      // httplib reads the head a byte at a time; count lines and bytes as they pass.
      for (std::size_t i = 0; i < n && inHead_; ++i) {
        const char c = buf_[begin_ + i];
        ++headBytes_;
        if (c == '\n') {
          if (lineLength_ == 0) inHead_ = false;
          ++headLines_;
          lineLength_ = 0;
        } else if (c != '\r') {
          ++lineLength_;
        }
      }
      // The request line and its header lines.
      if (headBytes_ > limits::kHeadBytes || headLines_ > limits::kHeaderLines + 1) {
        refuse(431, "header_too_large",
               "The request head is larger than the portal takes (" +
                   std::to_string(limits::kHeadBytes) + " bytes, " +
                   std::to_string(limits::kHeaderLines) + " header lines)");
        return -1;
      }
    }
    std::copy(buf_ + begin_, buf_ + begin_ + n, ptr);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (refused_) return -1;
    return send(ptr, size) ? static_cast<ssize_t>(size) : -1;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address(getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address(getsockname, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  // Reads what the socket has into the buffer: the count, 0 at the end, -1 on a failure
  // or when the time is up.
  ssize_t fill() {
    const auto deadline = inHead_ ? std::min(headDeadline_, Clock::now() + limits::kReadTimeout)
                                  : Clock::now() + limits::kReadTimeout;
    begin_ = end_ = 0;
    while (true) {
      ssize_t n;
      if (ssl_ != nullptr) {
        const int rc = SSL_read(ssl_, buf_, sizeof buf_);
        if (rc > 0) {
          n = rc;
        } else if (SSL_get_error(ssl_, rc) == SSL_ERROR_ZERO_RETURN) {
          return 0;
        } else {
          if (waitSsl(rc, deadline)) continue;
          return timedOut();
        }
      } else {
        n = recv(sock_, buf_, sizeof buf_, 0);
        if (n == 0) return 0;
        if (n < 0) {
          if (errno == EINTR) continue;
          if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
          if (pollFor(sock_, POLLIN, deadline) > 0) continue;
          return timedOut();
        }
      }
      end_ = static_cast<std::size_t>(n);
      return n;
    }
  }

  ssize_t timedOut() {
    if (inHead_ && headBytes_ > 0 && Clock::now() >= headDeadline_) {
      refuse(408, "request_timeout",
             "The request head did not arrive within " + std::to_string(limits::kHeadTime.count()) +
                 " seconds");
    }
    return -1;
  }

  // After a TLS call that did not finish: waits for what it wants, within the deadline.
  bool waitSsl(int rc, Clock::time_point deadline) {
    const int e = SSL_get_error(ssl_, rc);
    if (e == SSL_ERROR_WANT_READ) return pollFor(sock_, POLLIN, deadline) > 0;
    if (e == SSL_ERROR_WANT_WRITE) return pollFor(sock_, POLLOUT, deadline) > 0;
    return false;
  }

  bool send(const char* data, std::size_t size) {
    const auto deadline = Clock::now() + limits::kWriteTimeout;
    while (size > 0) {
      ssize_t n;
      if (ssl_ != nullptr) {
        const int rc =
            SSL_write(ssl_, data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
        if (rc <= 0) {
          if (waitSsl(rc, deadline)) continue;
          return false;
        }
        n = rc;
      } else {
        n = ::send(sock_, data, size, MSG_NOSIGNAL);
        if (n < 0) {
          if (errno == EINTR) continue;
          if ((errno == EAGAIN || errno == EWOULDBLOCK) && pollFor(sock_, POLLOUT, deadline) > 0) {
            continue;
          }
          return false;
        }
      }
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    port = 0;
    if (get(sock_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
    char host[NI_MAXHOST], serv[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
      ip = host;
      port = std::atoi(serv);
    }
  }

  int sock_;
  SSL* ssl_;
  bool log_;
  char buf_[4096];
  std::size_t begin_ = 0, end_ = 0;
  bool inHead_ = true;
  std::size_t headBytes_ = 0, headLines_ = 0, lineLength_ = 0;
  Clock::time_point headDeadline_ = Clock::now() + limits::kHeadTime;
  bool closeAfter_ = false;
  bool refused_ = false;
};

// The connection the current thread serves, for handlers that must end it after their
// answer.
thread_local Connection* current = nullptr;
// Set while a connection beyond the waiting bound is handed over: it gets 503 at once.
thread_local bool overflowing = false;

// The HTTP library compresses brotli at its slowest setting: some 40 ms for a page of 100
// records, against about 1 ms for gzip, which made a whole listing forty times slower. So
// brotli is struck from the offer the library reads: it answers in gzip where that is offered
// too, and uncompressed otherwise. The request is the library's own, not a constant.
void refuseBrotli(const httplib::Request& req) {
  auto& headers = const_cast<httplib::Headers&>(req.headers);
  const auto [from, to] = headers.equal_range("Accept-Encoding");
  for (auto it = from; it != to; ++it) {
    std::string kept;
    std::string_view rest = it->second;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      std::string_view token = rest.substr(0, comma);
      rest = comma == rest.npos ? std::string_view() : rest.substr(comma + 1);
      token = trimSpacesAndTabs(token);
      const std::string_view name = trimSpacesAndTabs(token.substr(0, token.find(';')));
      const bool brotli = name.size() == 2 && (name[0] | 0x20) == 'b' && (name[1] | 0x20) == 'r';
      if (name.empty() || brotli) continue;
      if (!kept.empty()) kept += ", ";
      kept += token;
    }
    it->second = kept;
  }
}

void closeAfter(httplib::Response& res) {
  res.set_header("Connection", "close");
  if (current != nullptr) current->closeAfterThisRequest();
}

// kWorkers threads serving accepted connections in order; beyond kWaiting connections
// waiting, a new one is refused at once on the accepting thread instead of queueing.
class BoundedPool final : public httplib::TaskQueue {
 public:
  BoundedPool() {
    for (std::size_t i = 0; i < limits::kWorkers; ++i) threads_.emplace_back([this] { work(); });
  }
  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (jobs_.size() < limits::kWaiting) {
        jobs_.push_back(std::move(fn));
        ready_.notify_one();
        return;
      }
    }
    overflowing = true;
    fn();
    overflowing = false;
  }
  void shutdown() override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  void work() {
    while (true) {
      std::function<void()> fn;
      {
        std::unique_lock<std::mutex> lock(mu_);
        ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        fn = std::move(jobs_.front());
        jobs_.pop_front();
      }
      fn();
    }
  }

  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

class Front final : public httplib::Server {
 public:
  Front(SSL_CTX* tls, bool log) : tls_(tls), log_(log) {
    new_task_queue = [] { return new BoundedPool(); };
  }
  ~Front() override {
    if (tls_ != nullptr) SSL_CTX_free(tls_);
  }
  // After binding: listening again only changes the queue's length.
  void widenBacklog() { ::listen(svr_sock_, limits::kBacklog); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
    SSL* ssl = nullptr;
    if (tls_ != nullptr) {
      ssl = SSL_new(tls_);
      if (ssl != nullptr) SSL_set_fd(ssl, sock);
    }
    bool ok = false;
    {
      Connection conn(sock, ssl, log_);
      current = &conn;
      if (overflowing) {
        conn.refuse(503, "busy", "The portal serves too many connections; try again");
      } else if ((tls_ == nullptr || ssl != nullptr) && conn.handshake()) {
        const auto running = [this] { return svr_sock_ != INVALID_SOCKET; };
        for (std::size_t served = 0; served < limits::kKeepAliveRequests; ++served) {
          if (!conn.awaitRequest(running)) break;
          bool closed = false;
          ok = process_request(conn, served + 1 == limits::kKeepAliveRequests, closed, nullptr);
          if (!ok || closed || conn.closing()) break;
        }
        conn.shutdown();
      }
      if (conn.closing() && !overflowing) linger(sock);
      current = nullptr;
    }
    if (ssl != nullptr) SSL_free(ssl);
    ::shutdown(sock, SHUT_RDWR);
    close(sock);
    return ok;
  }

  static void linger(int sock) {
    ::shutdown(sock, SHUT_WR);
    const auto deadline = Clock::now() + limits::kLingerTime;
    std::size_t dropped = 0;
    char buf[16384];
    while (dropped < limits::kLingerBytes && pollFor(sock, POLLIN, deadline) > 0) {
      const ssize_t n = recv(sock, buf, sizeof buf, 0);
      if (n <= 0) break;
      dropped += static_cast<std::size_t>(n);
    }
  }

  SSL_CTX* tls_;
  bool log_;
};

std::optional<std::size_t> contentLength(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return std::nullopt;
  const std::string text = req.get_header_value("Content-Length");
  std::size_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (n > (std::numeric_limits<std::size_t>::max() - 9) / 10)
      return std::numeric_limits<std::size_t>::max();
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

}  // namespace

std::string logTarget(const std::string& target, const std::string& key) {
  constexpr std::size_t kMax = 300;
  std::string shown = masked(target, key);
  if (shown.size() > kMax) shown = shown.substr(0, kMax) + "...";
  for (auto& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

void blockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Status serve(Portal& portal, const ServeOptions& options,
             const std::function<void(const std::string& baseUrl)>& listening) {
  SSL_CTX* tls = nullptr;
  if (!options.tlsCert.empty() || !options.tlsKey.empty()) {
    tls = SSL_CTX_new(TLS_server_method());
    if (tls == nullptr || SSL_CTX_use_certificate_chain_file(tls, options.tlsCert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls, options.tlsKey.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(tls) != 1) {
      if (tls != nullptr) SSL_CTX_free(tls);
      return Error::plain("cannot use the certificate " + options.tlsCert + " and key " +
                          options.tlsKey);
    }
    SSL_CTX_set_min_proto_version(tls, TLS1_2_VERSION);
  }
  auto server = std::make_unique<Front>(tls, options.log);
  const std::size_t maxBody = options.maxBody;
  server->set_payload_max_length(maxBody);
  server->set_read_timeout(limits::kReadTimeout);
  server->set_write_timeout(limits::kWriteTimeout);
  server->set_keep_alive_timeout(limits::kKeepAliveIdle.count());
  server->set_keep_alive_max_count(limits::kKeepAliveRequests);
  // Headers and body leave in separate writes; without this each answer on a kept-alive
  // connection waits for the client's delayed acknowledgement (tens of milliseconds).
  server->set_tcp_nodelay(true);
  // Runs on the request head alone: a request without the key gets its 401 before a body
  // byte is read, and the connection closes so the unread body is never taken as a request.
  server->set_pre_routing_handler([&portal](const httplib::Request& req, httplib::Response& res) {
    refuseBrotli(req);
    if (isDescriptionRequest(req.method, req.target)) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    if (auto refused = portal.refusal(req.get_header_value("Authorization"))) {
      answer(*refused, res);
      if (req.has_header("Transfer-Encoding") || contentLength(req).value_or(1) > 0) {
        closeAfter(res);
      }
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // A client that asks before sending its body is refused before it sends it.
  server->set_expect_100_continue_handler([&portal, maxBody](const httplib::Request& req,
                                                             httplib::Response& res) {
    if (auto refused = portal.refusal(req.get_header_value("Authorization"))) {
      answer(*refused, res);
    } else if (contentLength(req).value_or(0) > maxBody) {
      answer(Portal::error(413, "body_too_large", "The body is larger than the portal takes"), res);
    } else {
      return 100;
    }
    closeAfter(res);
    return res.status;
  });
  auto handle = [&portal](const httplib::Request& req, std::string body, httplib::Response& res) {
    Request r;
    r.method = req.method;
    r.path = req.target.substr(0, req.target.find('?'));
    r.query = queryOf(req.target);
    r.authorization = req.get_header_value("Authorization");
    r.body = std::move(body);
    answer(portal.handle(r), res);
  };
  addDescriptionRoute(*server);
  server->Get(".*", [handle](const httplib::Request& req, httplib::Response& res) {
    handle(req, "", res);
  });
  // Bodies arrive through a reader that counts what httplib hands over after decoding, so
  // neither a chunked body nor a compressed one can grow past the limit in memory.
  auto withBody = [handle, maxBody](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& read) {
    if (req.is_multipart_form_data()) {
      answer(Portal::error(415, "body_invalid", "The portal takes JSON bodies only"), res);
      closeAfter(res);
      return;
    }
    bool tooLarge = contentLength(req).value_or(0) > maxBody;
    std::string body;
    const bool whole = !tooLarge && read([&](const char* data, std::size_t size) {
      if (body.size() + size > maxBody) {
        tooLarge = true;
        return false;
      }
      body.append(data, size);
      return true;
    });
    if (tooLarge) {
      answer(Portal::error(413, "body_too_large", "The body is larger than the portal takes"), res);
      closeAfter(res);
    } else if (!whole) {
      const int status = res.status == 415 ? 415 : 400;
      answer(Portal::error(status, "bad_request", "The request body could not be read"), res);
      closeAfter(res);
    } else {
      handle(req, std::move(body), res);
    }
  };
  server->Post(".*", withBody);
  server->Put(".*", withBody);
  server->Delete(".*", withBody);
  server->Patch(".*", withBody);
  // Failures httplib answers itself (an oversized body, a malformed request) get the API's
  // error shape too.
  server->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&,
                                                                    httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.status == 413) {
      answer(Portal::error(413, "body_too_large", "The body is larger than the portal takes"), res);
    } else {
      answer(Portal::error(res.status, "bad_request", "The request could not be read"), res);
    }
    return httplib::Server::HandlerResponse::Handled;
  }));
  if (options.log) {
    const std::string key = portal.apiKey();
    server->set_logger([key](const httplib::Request& req, const httplib::Response& res) {
      // A refused connection has its own line; httplib's dropped answer gets none.
      if (current != nullptr && current->refused()) return;
      const double ms =
          std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
      std::fprintf(stderr, "%s %s %d %zuB %.2fms\n", req.method.c_str(),
                   logTarget(req.target, key).c_str(), res.status, res.body.size(), ms);
    });
  }

  int port = options.port;
  if (port == 0) {
    port = server->bind_to_any_port(options.host);
    if (port < 0) return Error::plain("cannot listen on " + options.host);
  } else if (!server->bind_to_port(options.host, port)) {
    return Error::plain("cannot listen on " + options.host + ":" + std::to_string(port));
  }
  server->widenBacklog();
  const std::string host =
      options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
  listening(std::string(tls != nullptr ? "https" : "http") + "://" + host + ":" +
            std::to_string(port));

  std::thread watcher([&server] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int sig = 0;
    sigwait(&set, &sig);
    server->stop();
  });
  const bool served = server->listen_after_bind();
  // listen_after_bind only returns after stop() (or a failure); wake the watcher if it is
  // still waiting.
  if (watcher.joinable()) {
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
  }
  if (!served && server->is_running()) return Error::plain("serving failed");
  return Status::success();
}

}  // namespace tolvane::portal
