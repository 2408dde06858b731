/*
 * Runs an HTTPS server with scripted answers on loopback and, in front of it, a CONNECT proxy that
 * leads each accepted tunnel to that server, whatever host was asked for. TLS runs between the
 * client and the server, so the proxy copies bytes it cannot read. One thread accepts proxy
 * connections and starts a thread per tunnel, while the HTTPS server has its own and passes GET
 * requests to `answer`. Shutdown has a fixed order: accepting ends first, then the tunnels, then
 * the server.
 */
#include "tests/support/release_stub.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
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

namespace tolvane::testing {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("release stub: ") + what + " failed");
}

// "releases.tolvane.com" from "https://releases.tolvane.com:8443/x".
std::string hostOf(const std::string& url) {
  // In the example "://" is at 5, so the host starts at 8 and ends at the ':' at 28, which gives
  // 20 characters. Without a scheme the host starts at 0; without a port or path it runs to the
  // end.
  auto start = url.find("://");
  start = start == std::string::npos ? 0 : start + 3;
  const auto end = url.find_first_of(":/", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr && X509_add_ext(cert, ext, -1) == 1, "adding a certificate extension");
  X509_EXTENSION_free(ext);
}

// Returns a certificate with no issuer, extensions or signature yet. The caller adds them in that
// order and frees it.
X509* newCertificate(EVP_PKEY* key, const std::string& commonName, long serial) {
  X509* cert = X509_new();
  check(cert != nullptr, "X509_new");
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  return cert;
}

template <typename Write>
void writePem(const std::string& path, Write write) {
  FILE* out = std::fopen(path.c_str(), "w");
  check(out != nullptr, "creating a PEM file");
  // The result is kept until after fclose, so the file is closed even when writing failed, and
  // either failure is reported.
  const bool ok = write(out) == 1;
  check(std::fclose(out) == 0 && ok, "writing a PEM file");
}

// Writes ca.pem, server.pem and server.key into `dir`: a fresh CA and a server certificate
// for `host` signed by it.
void makeCertificates(const std::string& dir, const std::string& host) {
  EVP_PKEY* caKey = EVP_EC_gen("P-256");
  EVP_PKEY* serverKey = EVP_EC_gen("P-256");
  check(caKey != nullptr && serverKey != nullptr, "key generation");

  X509* ca = newCertificate(caKey, "Release Stub Test CA", 1);
  X509_set_issuer_name(ca, X509_get_subject_name(ca));
  addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Must precede the server certificate's "keyid" extension, which takes its value from this
  // identifier.
  addExtension(ca, ca, NID_subject_key_identifier, "hash");
  check(X509_sign(ca, caKey, EVP_sha256()) > 0, "signing the CA");

  const bool isAddress = host.find_first_not_of("0123456789.") == std::string::npos;
  X509* server = newCertificate(serverKey, host, 2);
  X509_set_issuer_name(server, X509_get_subject_name(ca));
  addExtension(server, ca, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(server, ca, NID_subject_alt_name, (isAddress ? "IP:" : "DNS:") + host);
  addExtension(server, ca, NID_ext_key_usage, "serverAuth");
  addExtension(server, ca, NID_authority_key_identifier, "keyid");
  check(X509_sign(server, caKey, EVP_sha256()) > 0, "signing the server certificate");

  writePem(dir + "/ca.pem", [&](FILE* f) { return PEM_write_X509(f, ca); });
  writePem(dir + "/server.pem", [&](FILE* f) { return PEM_write_X509(f, server); });
  // The null cipher writes the key unencrypted, so the server can load it without a passphrase.
  writePem(dir + "/server.key", [&](FILE* f) {
    return PEM_write_PrivateKey(f, serverKey, nullptr, nullptr, 0, nullptr, nullptr);
  });
  X509_free(server);
  X509_free(ca);
  EVP_PKEY_free(serverKey);
  EVP_PKEY_free(caKey);
}

// send may take only part of the data, so the loop continues from where it stopped. False means
// the peer can no longer be written to; MSG_NOSIGNAL keeps that from raising SIGPIPE.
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

// The threads and the server's handler refer to this object directly, so it must outlive them; the
// destructor joins the threads before it is released.
struct ReleaseStub::Impl {
  TempDir certs;
  std::unique_ptr<httplib::SSLServer> server;
  int serverPort = 0;
  std::thread serverThread;

  int proxyFd = -1;
  int proxyPort = 0;
  std::thread acceptThread;
  std::vector<std::thread> tunnels;
  // Tunnels look at this at least every 100 ms while waiting for data, which bounds how long an
  // idle one delays shutdown.
  std::atomic<bool> stopping{false};
  std::atomic<int> connections{0};

  // Guards `answers` and `recorded`, and `tunnels` while the accept loop is running.
  mutable std::mutex mu;
  std::map<std::string, ReleaseAnswer> answers;
  std::vector<ReleaseRequest> recorded;

  void answer(const httplib::Request& req, httplib::Response& res) {
    ReleaseRequest r{req.method, req.path, {}};
    // httplib stores headers in a map, so they are recorded in its order, not in arrival order.
    for (const auto& [k, v] : req.headers) r.headers.emplace_back(k, v);
    std::lock_guard lock(mu);
    // Recorded before the lookup, so requests that end in 404 are listed too.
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
      const int client = ::accept4(proxyFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        // Shutting down the listening socket makes accept4 fail; `stopping` tells that apart from
        // a passing error, which is retried.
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
    // Polling in short steps keeps a silent client from blocking shutdown. The loop also ends at
    // 8192 bytes, and a head still incomplete then is refused below. Clients must wait for the 200
    // before starting TLS, because bytes read beyond the blank line are not forwarded.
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
    // The - 1 leaves out the terminating NUL, which the client would otherwise read as the first
    // byte of the TLS stream.
    bool open = sendAll(client, established, sizeof established - 1);
    pollfd fds[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
    while (open && !stopping) {
      // A timeout or an interrupted poll goes back to the loop condition, where `stopping` is
      // checked again.
      if (::poll(fds, 2, 100) <= 0) continue;
      for (int i = 0; i < 2 && open; ++i) {
        // Hang-ups and errors also set revents; the recv then returns 0 or less and ends the
        // tunnel.
        if (fds[i].revents == 0) continue;
        const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
        // 1 - i is the opposite side: data from the client (0) goes to the server (1) and back.
        // The end of either side closes both.
        open = n > 0 && sendAll(fds[1 - i].fd, buf, static_cast<size_t>(n));
      }
    }
    ::close(upstream);
    ::close(client);
  }
};

ReleaseStub::ReleaseStub() : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  makeCertificates(s.certs.path(), hostOf(builtInBaseUrl()));
  const std::string cert = s.certs.path() + "/server.pem";
  const std::string key = s.certs.path() + "/server.key";
  s.server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  check(s.server->is_valid(), "loading the server certificate");
  s.server->Get(".*",
                [&s](const httplib::Request& req, httplib::Response& res) { s.answer(req, res); });
  // Binding before any thread starts means `serverPort` is set before a tunnel can read it.
  s.serverPort = s.server->bind_to_any_port("127.0.0.1");
  check(s.serverPort > 0, "binding the HTTPS server");
  s.serverThread = std::thread([&s] { s.server->listen_after_bind(); });

  s.proxyFd = listenOnLoopback(&s.proxyPort);
  s.acceptThread = std::thread([&s] { s.acceptLoop(); });
}

ReleaseStub::~ReleaseStub() {
  Impl& s = *impl_;
  // Set before the shutdown, because the accept loop reads it as soon as accept4 fails and would
  // otherwise try again.
  s.stopping = true;
  ::shutdown(s.proxyFd, SHUT_RDWR);
  // The socket is closed only after this join, so its number cannot be reused while the accept
  // loop may still pass it to accept4. From here on no tunnel can be added, which is why the list
  // is walked without the lock.
  s.acceptThread.join();
  ::close(s.proxyFd);
  for (auto& t : s.tunnels) t.join();
  // Makes listen_after_bind return, so that the join below can finish.
  s.server->stop();
  s.serverThread.join();
}

std::string ReleaseStub::builtInBaseUrl() {
  return std::string(shell::kUpdateBaseURL);
}

void ReleaseStub::on(const std::string& path, ReleaseAnswer answer) {
  // The lock allows scripting while the program runs; a second call for the same path replaces the
  // earlier answer.
  std::lock_guard lock(impl_->mu);
  impl_->answers[path] = std::move(answer);
}

std::string ReleaseStub::proxyUrl() const {
  // The scheme is http even though the release server uses HTTPS: the CONNECT exchange is in plain
  // text and TLS begins inside the tunnel.
  return "http://127.0.0.1:" + std::to_string(impl_->proxyPort);
}
int ReleaseStub::proxyPort() const {
  return impl_->proxyPort;
}
std::string ReleaseStub::caFile() const {
  return impl_->certs.path() + "/ca.pem";
}

std::vector<ReleaseRequest> ReleaseStub::requests() const {
  // The copy is made under the lock, so the caller's list does not change as further requests
  // arrive.
  std::lock_guard lock(impl_->mu);
  return impl_->recorded;
}

int ReleaseStub::proxyConnections() const {
  return impl_->connections;
}

}  // namespace tolvane::testing
