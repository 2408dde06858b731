// A stand-in for the release server in end-to-end tests of `update`.
//
// The program has its release server's URL built in, so the stand-in takes that server's
// place on the network path instead: an HTTP proxy on 127.0.0.1 that tunnels every CONNECT
// to an HTTPS server in this process. Its certificate names the built-in release host and
// is signed by a CA made at test time. The program under test gets
//   https_proxy=<proxyUrl()>  SSL_CERT_FILE=<caFile()>
// and runs unchanged; without the CA it must refuse the server.
//
//   ReleaseStub stub;
//   stub.on("/cli/releases/latest.json", {200, R"({"version":"1.22.0"})"});
//   ... run the program ...
//   EXPECT_EQ(stub.requests().size(), 1u);
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tolvane::testing {

struct ReleaseAnswer {
  int status = 200;
  std::string body;
};

struct ReleaseRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;

  bool hasHeader(const std::string& name) const;  // without regard to case
};

class ReleaseStub {
 public:
  ReleaseStub();
  ~ReleaseStub();
  ReleaseStub(const ReleaseStub&) = delete;
  ReleaseStub& operator=(const ReleaseStub&) = delete;

  // The release server URL the program was built with, e.g. "https://releases.tolvane.com".
  static std::string builtInBaseUrl();

  // Answers GET `path` with `answer`; any other path gets 404 "no scripted answer".
  void on(const std::string& path, ReleaseAnswer answer);

  std::string proxyUrl() const;  // "http://127.0.0.1:<port>"
  int proxyPort() const;
  std::string caFile() const;  // PEM of the CA that signed the server certificate

  std::vector<ReleaseRequest> requests() const;
  // Connections the proxy accepted, whatever came of them.
  int proxyConnections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tolvane::testing
