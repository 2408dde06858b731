/*
 * Runs an HTTPS server and a CONNECT proxy on loopback, so that a program with a fixed release URL
 * reaches scripted answers. One thread accepts proxy connections and starts a further thread for
 * each, which relays bytes to the HTTPS server. That server records each GET it receives and looks
 * up the answer by path. Requests and answers are shared between the test and the server's threads
 * under one mutex. Shutdown relies on a flag that the relay loops check about every 100 ms.
 */
#include "tests/support/release_stub.h"

#include <httplib.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "shell/version/version.h"
#include "tests/support/loopback.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_certificates.h"

namespace tolvane::testing {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("release stub: ") + what + " failed");
}

// "releases.tolvane.com" from "https://releases.tolvane.com:8443/x".
std::string hostOf(const std::string& url) {
  auto start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  const auto end = url.find_first_of(":/", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Writes ca.pem, server.pem and server.key into `dir`: a fresh CA and a server certificate
// for `host` signed by it.
void makeCertificates(const std::string& dir, const std::string& host) {
  // Only digits and dots means an IPv4 address. Clients match an address against IP entries and a
  // name against DNS entries, so the entry must be of the right kind.
  const bool isAddress = host.find_first_not_of("0123456789.") == std::string::npos;
  const TestCertificates certs({.authority = "Release Stub Test CA",
                                .server = host,
                                .altNames = (isAddress ? "IP:" : "DNS:") + host,
                                .lifetimeSeconds = 24 * 3600});
  certs.writeAuthority(dir + "/ca.pem");
  certs.writeServer(dir + "/server.pem");
  certs.writeServerKey(dir + "/server.key");
}

// One send may take only part of the data, so this goes on until all of it is out. MSG_NOSIGNAL
// turns a closed peer into a false result instead of a SIGPIPE that would end the test.
bool sendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ReleaseRequest::hasHeader(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return true;
  }
  return false;
}

struct ReleaseStub::Impl {
  TempDir certs;
  std::unique_ptr<httplib::SSLServer> server;
  int serverPort = 0;
  std::thread serverThread;

  int proxyFd = -1;
  int proxyPort = 0;
  std::thread acceptThread;
  std::vector<std::thread> tunnels;
  std::atomic<bool> stopping{false};
  std::atomic<int> connections{0};

  // Guards the answers, the recorded requests and, while connections are being accepted, the list
  // of tunnels.
  mutable std::mutex mu;
  std::map<std::string, ReleaseAnswer> answers;
  std::vector<ReleaseRequest> recorded;

  void answer(const httplib::Request& req, httplib::Response& res) {
    ReleaseRequest r{req.method, req.path, {}};
    for (const auto& [k, v] : req.headers) r.headers.emplace_back(k, v);
    std::lock_guard lock(mu);
    // Recorded before the lookup, so a test also sees requests that got the 404.
    recorded.push_back(std::move(r));
    const auto it = answers.find(req.path);
    if (it == answers.end()) {
      res.status = 404;
      res.set_content("no scripted answer for " + req.path, "text/plain");
      return;
    }
    res.status = it->second.status;
    if (!it->second.body.empty()) res.set_content(it->second.body, "application/octet-stream");
  }

  void acceptLoop() {
    while (!stopping) {
      // Close-on-exec keeps a program started by the test from inheriting this connection and
      // holding it open after the tunnel has closed it.
      const int client = ::accept4(proxyFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        if (stopping) return;
        continue;
      }
      ++connections;
      std::lock_guard lock(mu);
      tunnels.emplace_back([this, client] { tunnel(client); });
    }
  }

  // Reads the CONNECT head, then copies bytes both ways between the client and the server.
  void tunnel(int client) {
    std::string head;
    char buf[16384];
    // Reads until the blank line that ends the head, at most about 8 KB plus one buffer; a close
    // or a stop ends it early and leads to the refusal below.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 100) == 0) {
        if (stopping) break;
        continue;
      }
      const ssize_t n = ::recv(client, buf, sizeof buf, 0);
      if (n <= 0) break;
      head.append(buf, static_cast<size_t>(n));
    }
    // The host named after CONNECT is not looked at: every tunnel leads to the local HTTPS server,
    // which is how the built-in address ends up here.
    const int upstream =
        head.rfind("CONNECT ", 0) == 0 && head.find("\r\n\r\n") != std::string::npos
            ? connectToLoopback(serverPort)
            : -1;
    if (upstream < 0) {
      const char refusal[] = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
      sendAll(client, refusal, sizeof refusal - 1);
      ::close(client);
      return;
    }
    const char established[] = "HTTP/1.1 200 Connection established\r\n\r\n";
    bool open = sendAll(client, established, sizeof established - 1);
    pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    while (open && !stopping) {
      // A quiet 100 ms only leads back to the loop condition, where stopping is checked.
      if (::poll(fds, 2, 100) <= 0) continue;
      for (int i = 0; i < 2 && open; ++i) {
        // A hang-up sets revents too; the recv then returns 0 and ends the tunnel.
        if (fds[i].revents == 0) continue;
        const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
        // Index 0 is the client and 1 the server, so 1 - i is the other side.
        open = n > 0 && sendAll(fds[1 - i].fd, buf, static_cast<size_t>(n));
      }
    }
    ::close(upstream);
    ::close(client);
  }
};

// The order matters: the certificate files must exist before the server loads them, and serverPort
// must be set before the proxy accepts, since the tunnels read it without a lock.
ReleaseStub::ReleaseStub() : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  makeCertificates(s.certs.path(), hostOf(builtInBaseUrl()));
  const std::string cert = s.certs.path() + "/server.pem";
  const std::string key = s.certs.path() + "/server.key";
  s.server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  check(s.server->is_valid(), "loading the server certificate");
  s.server->Get(".*",
                [&s](const httplib::Request& req, httplib::Response& res) { s.answer(req, res); });
  s.serverPort = s.server->bind_to_any_port("127.0.0.1");
  check(s.serverPort > 0, "binding the HTTPS server");
  s.serverThread = std::thread([&s] { s.server->listen_after_bind(); });

  s.proxyFd = listenOnLoopback(&s.proxyPort);
  s.acceptThread = std::thread([&s] { s.acceptLoop(); });
}

// Shutting the socket down wakes the blocked accept. The accept thread is joined before the
// tunnels because it alone adds to that list; after that the list can be walked without the lock.
// The HTTPS server stops last, once no tunnel uses it.
ReleaseStub::~ReleaseStub() {
  Impl& s = *impl_;
  s.stopping = true;
  ::shutdown(s.proxyFd, SHUT_RDWR);
  s.acceptThread.join();
  ::close(s.proxyFd);
  for (auto& t : s.tunnels) t.join();
  s.server->stop();
  s.serverThread.join();
}

std::string ReleaseStub::builtInBaseUrl() {
  return std::string(shell::kUpdateBaseURL);
}

void ReleaseStub::on(const std::string& path, ReleaseAnswer answer) {
  std::lock_guard lock(impl_->mu);
  // A second answer for the same path replaces the first, and an answer serves any number of
  // requests.
  impl_->answers[path] = std::move(answer);
}

std::string ReleaseStub::proxyUrl() const {
  return "http://127.0.0.1:" + std::to_string(impl_->proxyPort);
}
int ReleaseStub::proxyPort() const {
  return impl_->proxyPort;
}
std::string ReleaseStub::caFile() const {
  return impl_->certs.path() + "/ca.pem";
}

// Returns a copy made under the lock, so a test can go through it while further requests arrive.
std::vector<ReleaseRequest> ReleaseStub::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->recorded;
}

int ReleaseStub::proxyConnections() const {
  return impl_->connections;
}

}  // namespace tolvane::testing
