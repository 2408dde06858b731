#include "tests/support/portal_stub.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/http/http.h"
#include "tests/support/portal_stub_tls.h"

namespace tolvane::testing {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  // With both ends given, std::equal finds names of different lengths unequal. The casts matter
  // because tolower is undefined for negative char values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// The first match wins. The pointer leads into `fields`, and null tells an absent field from one
// with an empty value.
const std::string* findField(const Fields& fields, std::string_view name) {
  for (const auto& [n, v] : fields) {
    if (sameName(n, name)) return &v;
  }
  return nullptr;
}

std::string trim(std::string_view s) {
  std::size_t begin = s.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return "";
  return std::string(s.substr(begin, s.find_last_not_of(" \t") - begin + 1));
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The standard reason phrase, as a real server sends it; the stub answers any status a test
// asks for, standard or not.
std::string reasonFor(int status) {
  const std::string_view text = http::standardStatusText(status);
  return text.empty() ? "Unknown" : std::string(text);
}

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::abort();
}

// One accepted connection, plain or TLS.
class Connection {
 public:
  // Owns neither handle: serve() frees the SSL object and closes the socket after the
  // conversation.
  Connection(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}

  // Bytes read, 0 at the end of the stream or on any error.
  std::size_t read(char* buf, std::size_t size) {
    if (ssl_ != nullptr) {
      int n = SSL_read(ssl_, buf, static_cast<int>(size));
      return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    ssize_t n = ::recv(fd_, buf, size, 0);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

  // Makes the coming close a TCP reset instead of an orderly end.
  void abort() {
    // Lingering for zero seconds makes close() drop unsent data and send a reset. The flag also
    // keeps serve() from sending a TLS goodbye first.
    linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    aborted_ = true;
  }
  bool aborted() const { return aborted_; }

  bool write(std::string_view data) {
    // One call may take just part of the data, so the rest goes round again. Empty data succeeds
    // without a call.
    while (!data.empty()) {
      std::size_t sent = 0;
      if (ssl_ != nullptr) {
        int n = SSL_write(ssl_, data.data(), static_cast<int>(data.size()));
        if (n <= 0) return false;
        sent = static_cast<std::size_t>(n);
      } else {
        // MSG_NOSIGNAL turns a departed client into an error return. SSL_write has no such flag
        // and relies on the constructor ignoring SIGPIPE.
        ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent = static_cast<std::size_t>(n);
      }
      data.remove_prefix(sent);
    }
    return true;
  }

 private:
  int fd_;
  SSL* ssl_;
  bool aborted_ = false;
};

// Reads requests off one connection, keeping bytes that arrived early for the next one.
class RequestReader {
 public:
  explicit RequestReader(Connection& conn) : conn_(conn) {}

  // False at the end of the stream or for a request that cannot be read.
  bool next(RecordedRequest& req, const std::function<bool()>& continueBody) {
    std::size_t headEnd;
    // The head may come in several pieces. What follows the blank line stays in buffer_ as the
    // start of the body or of the next request.
    while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return false;
    }
    std::string head = buffer_.substr(0, headEnd);
    buffer_.erase(0, headEnd + 4);

    std::size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // The target is all that lies between the first and the last space: "GET /a?b=1 HTTP/1.1"
    // gives "/a?b=1". With fewer than two spaces the request is refused.
    std::size_t s1 = requestLine.find(' ');
    std::size_t s2 = requestLine.rfind(' ');
    if (s1 == std::string::npos || s2 == s1) return false;
    req.method = requestLine.substr(0, s1);
    req.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
    req.version = requestLine.substr(s2 + 1);

    // Without headers the head holds no line break, so pos starts at its end and the loop is
    // skipped.
    std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      std::size_t end = head.find("\r\n", pos);
      if (end == std::string::npos) end = head.size();
      std::string line = head.substr(pos, end - pos);
      std::size_t colon = line.find(':');
      if (colon == std::string::npos) return false;
      req.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
      pos = end + 2;
    }

    // Such a client holds its body back until it sees the 100 answer, so that must go out before
    // the body is read, or both sides would wait.
    if (const std::string* expect = findField(req.headers, "Expect");
        expect != nullptr && lower(*expect) == "100-continue" && !continueBody()) {
      return false;
    }
    // Chunked framing is looked at first because it overrides Content-Length in HTTP. With neither
    // header the body is empty.
    const std::string* encoding = findField(req.headers, "Transfer-Encoding");
    if (encoding != nullptr && lower(*encoding).find("chunked") != std::string::npos) {
      return readChunked(req.body);
    }
    const std::string* length = findField(req.headers, "Content-Length");
    return length == nullptr || readExactly(std::strtoull(length->c_str(), nullptr, 10), req.body);
  }

 private:
  bool fill() {
    char buf[16384];
    std::size_t n = conn_.read(buf, sizeof buf);
    if (n == 0) return false;
    buffer_.append(buf, n);
    return true;
  }

  // Appends to `out`, which lets readChunked() gather chunk after chunk in one body. If the stream
  // ends early, `out` is left as it was.
  bool readExactly(std::size_t n, std::string& out) {
    while (buffer_.size() < n) {
      if (!fill()) return false;
    }
    out.append(buffer_, 0, n);
    buffer_.erase(0, n);
    return true;
  }

  bool readLine(std::string& line) {
    std::size_t end;
    while ((end = buffer_.find("\r\n")) == std::string::npos) {
      if (!fill()) return false;
    }
    line = buffer_.substr(0, end);
    buffer_.erase(0, end + 2);
    return true;
  }

  bool readChunked(std::string& body) {
    for (;;) {
      std::string sizeLine;
      if (!readLine(sizeLine)) return false;
      // Sizes are hexadecimal, and parsing stops at a ";" before any extension. "4", "abcd", "0"
      // and an empty line, each ended by CRLF, give the body "abcd".
      std::size_t size = std::strtoull(sizeLine.c_str(), nullptr, 16);
      if (size == 0) {
        std::string trailer;
        // Trailer lines are read and dropped up to the empty one, so they are not taken for the
        // next request.
        do {
          if (!readLine(trailer)) return false;
        } while (!trailer.empty());
        return true;
      }
      std::string crlf;
      if (!readExactly(size, body) || !readExactly(2, crlf)) return false;
    }
  }

  Connection& conn_;
  std::string buffer_;
};

}  // namespace

std::string RecordedRequest::path() const {
  // Without a "?" find gives npos, and substr then returns the whole target.
  return target.substr(0, target.find('?'));
}

std::string RecordedRequest::rawQuery() const {
  std::size_t q = target.find('?');
  return q == std::string::npos ? "" : target.substr(q + 1);
}

bool RecordedRequest::hasHeader(std::string_view name) const {
  return findField(headers, name) != nullptr;
}

std::string RecordedRequest::header(std::string_view name) const {
  const std::string* v = findField(headers, name);
  return v != nullptr ? *v : "";
}

struct PortalStub::Impl {
  struct Route {
    std::string method;
    std::string path;
    StubResponse response;
  };

  bool tls = false;
  int listenFd = -1;
  int wakePipe[2] = {-1, -1};  // written once to end the accept loop
  int port = 0;
  std::string tempDir;
  std::string caFile;
  SSL_CTX* sslContext = nullptr;

  // Guards the members from `stopping` to `openFds`, and connectionThreads while the accept loop
  // runs. Those above it are set before the accept thread starts, so the threads read them without
  // the lock.
  mutable std::mutex mu;
  std::condition_variable wake;
  bool stopping = false;
  std::deque<StubResponse> queue;
  std::vector<Route> routes;
  std::function<StubResponse(const RecordedRequest&)> handler;
  std::vector<RecordedRequest> requests;
  int accepted = 0;
  std::set<int> openFds;
  std::thread acceptThread;
  std::vector<std::thread> connectionThreads;

  void listen();
  void acceptLoop();
  void serve(int fd, int connection);
  void converse(Connection& conn, int connection);
  StubResponse answerFor(const RecordedRequest& req);
  bool pause(std::chrono::milliseconds d);
  bool respond(Connection& conn, const RecordedRequest& req, const StubResponse& r);
  void stop();
};

void PortalStub::Impl::listen() {
  listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd < 0) die("portal stub: socket");
  int one = 1;
  ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below. Stubs in parallel
  // tests therefore do not collide.
  addr.sin_port = 0;
  if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    die("portal stub: bind");
  }
  if (::listen(listenFd, 64) != 0) die("portal stub: listen");
  socklen_t len = sizeof addr;
  ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  // The pipe must exist before the thread starts, since acceptLoop() polls it at once.
  if (::pipe2(wakePipe, O_CLOEXEC) != 0) die("portal stub: pipe");
  acceptThread = std::thread([this] { acceptLoop(); });
}

void PortalStub::Impl::acceptLoop() {
  for (;;) {
    pollfd p[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    if (::poll(p, 2, -1) <= 0) continue;
    // Checked before accepting, so a stop wins over a client that is waiting at the same moment.
    if (p[1].revents != 0) return;
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // The head and the two body halves are separate writes. Without TCP_NODELAY the later ones
    // could be held back until the client acknowledges the earlier.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard lock(mu);
    // Connections are numbered from 1, and the number is recorded with each request so that tests
    // can see reuse.
    int connection = ++accepted;
    openFds.insert(fd);
    connectionThreads.emplace_back([this, fd, connection] { serve(fd, connection); });
  }
}

void PortalStub::Impl::serve(int fd, int connection) {
  SSL* ssl = nullptr;
  bool ready = true;
  // The handshake runs on the connection's own thread, so a slow client does not hold up
  // accepting. If it fails, the connection still counts as accepted but records no request.
  if (sslContext != nullptr) {
    ssl = SSL_new(sslContext);
    ready = ssl != nullptr && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1;
  }
  if (ready) {
    Connection conn(fd, ssl);
    converse(conn, connection);
    if (ssl != nullptr && !conn.aborted()) SSL_shutdown(ssl);
  }
  if (ssl != nullptr) SSL_free(ssl);
  std::lock_guard lock(mu);
  // Erased and closed under one lock: otherwise stop() could shut down a descriptor number that
  // the system had already given to something else.
  openFds.erase(fd);
  ::close(fd);
}

void PortalStub::Impl::converse(Connection& conn, int connection) {
  RequestReader reader(conn);
  for (;;) {
    RecordedRequest req;
    req.connection = connection;
    auto sendContinue = [&] { return conn.write("HTTP/1.1 100 Continue\r\n\r\n"); };
    if (!reader.next(req, sendContinue)) return;
    {
      // Recorded before the answer goes out, so a client that has its response can count on
      // requests() holding the request.
      std::lock_guard lock(mu);
      requests.push_back(req);
    }
    StubResponse r = answerFor(req);
    if (!respond(conn, req, r)) return;
  }
}

StubResponse PortalStub::Impl::answerFor(const RecordedRequest& req) {
  std::function<StubResponse(const RecordedRequest&)> fallback;
  {
    std::lock_guard lock(mu);
    if (!queue.empty()) {
      StubResponse r = std::move(queue.front());
      queue.pop_front();
      return r;
    }
    std::string path = req.path();
    for (const Route& route : routes) {
      // The query plays no part: a route for "/rest/v1/sites" also answers
      // "/rest/v1/sites?per_page=100". Unlike a queued answer, a route is not used up.
      if ((route.method == "*" || route.method == req.method) && route.path == path) {
        return route.response;
      }
    }
    // Copied so that handle() can replace the handler while this call still runs the old one.
    fallback = handler;
  }
  if (fallback) return fallback(req);  // outside the lock: it may look at the stub
  StubResponse notFound;
  notFound.status = 404;
  notFound.body = "no scripted answer for " + req.method + " " + req.target;
  return notFound;
}

// False when the stub is stopping.
bool PortalStub::Impl::pause(std::chrono::milliseconds d) {
  if (d.count() <= 0) return true;
  std::unique_lock lock(mu);
  // wait_for returns the predicate's value, true if the stub is stopping. A 30 s delay thus ends
  // as soon as stop() notifies.
  return !wake.wait_for(lock, d, [this] { return stopping; });
}

// False when the connection must end after this answer.
bool PortalStub::Impl::respond(Connection& conn, const RecordedRequest& req,
                               const StubResponse& r) {
  // Comes before the delay and before any byte is sent, so the client sees a reset in place of a
  // response.
  if (r.reset) {
    conn.abort();
    return false;
  }
  if (!pause(r.delayBeforeHeaders)) return false;

  std::string head = "HTTP/1.1 " + std::to_string(r.status);
  std::string reason = r.reason ? *r.reason : reasonFor(r.status);
  head += " " + reason + "\r\n";
  for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
  for (const std::string& line : r.rawHeaderLines) head += line + "\r\n";
  // Responses with these statuses carry no body in HTTP, so no length is added for them.
  bool bodyless = r.status < 200 || r.status == 204 || r.status == 304;
  bool hasLength = findField(r.headers, "Content-Length") != nullptr ||
                   findField(r.headers, "Transfer-Encoding") != nullptr;
  // A declared length is sent whatever the real size, which lets a test promise more or less than
  // it delivers. Otherwise the true size is added unless the script gave its own framing.
  if (r.declaredLength) {
    head += "Content-Length: " + std::to_string(*r.declaredLength) + "\r\n";
  } else if (!hasLength && !bodyless) {
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  }
  head += "\r\n";
  if (!conn.write(head)) return false;

  // HEAD gets the same headers as GET, the length included, but no body.
  if (req.method != "HEAD") {
    std::string_view body = r.body;
    // Split so that delayMidBody can fall inside the body: 5 bytes go out as 2, the pause, then 3.
    std::size_t half = body.size() / 2;
    if (!conn.write(body.substr(0, half)) || !pause(r.delayMidBody) ||
        !conn.write(body.substr(half))) {
      return false;
    }
  }
  const std::string* connectionHeader = findField(r.headers, "Connection");
  // After a wrong length the client can't tell where the next response starts. With 10 declared
  // and 4 sent it would wait for 6 more, and the close ends that wait.
  bool closing = r.close || (r.declaredLength && *r.declaredLength != r.body.size()) ||
                 lower(req.header("Connection")) == "close" ||
                 (connectionHeader != nullptr && lower(*connectionHeader) == "close");
  return !closing;
}

void PortalStub::Impl::stop() {
  {
    std::lock_guard lock(mu);
    // Set under the lock so that a thread about to sleep in pause() can't miss the notification.
    stopping = true;
  }
  wake.notify_all();
  char byte = 0;
  if (::write(wakePipe[1], &byte, 1) != 1) die("portal stub: waking the accept loop");
  // Once this thread has ended, no connection or thread can be added, so the loops below reach
  // them all.
  acceptThread.join();
  ::close(listenFd);
  ::close(wakePipe[0]);
  ::close(wakePipe[1]);
  {
    std::lock_guard lock(mu);
    // Shutdown wakes a thread blocked in a read, while the descriptor stays open for serve() to
    // close.
    for (int fd : openFds) ::shutdown(fd, SHUT_RDWR);
  }
  // Joined without the lock, which serve() needs to finish. The TLS context is freed after this
  // because the connections use it.
  for (std::thread& t : connectionThreads) t.join();
  if (sslContext != nullptr) SSL_CTX_free(sslContext);
  if (!tempDir.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(tempDir, ignored);
  }
}

PortalStub::PortalStub(Tls tls) : impl_(std::make_unique<Impl>()) {
  std::signal(SIGPIPE, SIG_IGN);  // a client hanging up must not end the test run
  if (tls == Tls::On) {
    std::string pattern = (std::filesystem::temp_directory_path() / "portal-stub-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so `pattern` is the real path from here on.
    if (::mkdtemp(pattern.data()) == nullptr) die("portal stub: mkdtemp");
    impl_->tls = true;
    impl_->tempDir = pattern;
    impl_->caFile = pattern + "/ca.pem";
    // Must be ready before listen(), which starts the thread that leads to its use.
    impl_->sslContext = detail::newTestServerContext(impl_->caFile);
  }
  impl_->listen();
}

PortalStub::~PortalStub() {
  impl_->stop();
}

int PortalStub::port() const {
  return impl_->port;
}

std::string PortalStub::baseUrl() const {
  return baseUrlFor("127.0.0.1");
}

std::string PortalStub::baseUrlFor(std::string_view host) const {
  return std::string(impl_->tls ? "https://" : "http://") + std::string(host) + ":" +
         std::to_string(impl_->port);
}

std::string PortalStub::caFile() const {
  return impl_->caFile;
}

void PortalStub::on(std::string method, std::string path, StubResponse response) {
  std::lock_guard lock(impl_->mu);
  // Replaced in place, since answerFor() takes the first match and would not reach a second entry
  // for the same method and path.
  for (auto& route : impl_->routes) {
    if (route.method == method && route.path == path) {
      route.response = std::move(response);
      return;
    }
  }
  impl_->routes.push_back({std::move(method), std::move(path), std::move(response)});
}

void PortalStub::enqueue(StubResponse response) {
  std::lock_guard lock(impl_->mu);
  impl_->queue.push_back(std::move(response));
}

void PortalStub::handle(std::function<StubResponse(const RecordedRequest&)> handler) {
  std::lock_guard lock(impl_->mu);
  impl_->handler = std::move(handler);
}

std::vector<RecordedRequest> PortalStub::requests() const {
  std::lock_guard lock(impl_->mu);
  // Returns a copy, because connection threads may append to the original as soon as the lock is
  // released.
  return impl_->requests;
}

std::size_t PortalStub::requestCount() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests.size();
}

int PortalStub::acceptedConnections() const {
  std::lock_guard lock(impl_->mu);
  return impl_->accepted;
}

void PortalStub::clearRequests() {
  std::lock_guard lock(impl_->mu);
  // Forgets the records alone: queued answers, routes and the connection count stay.
  impl_->requests.clear();
}

}  // namespace tolvane::testing
