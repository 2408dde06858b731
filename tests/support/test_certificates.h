// Throw-away certificates for the stand-in servers' HTTPS: a fresh certificate authority and
// one server certificate signed by it, valid from an hour ago. Aborts on failure: a test
// cannot run without them.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace tolvane::testing {

class TestCertificates {
 public:
  struct Names {
    std::string authority;  // the authority's common name
    std::string server;     // the server certificate's common name
    std::string altNames;   // its subjectAltName, "DNS:localhost,IP:127.0.0.1"
    long lifetimeSeconds;
  };

  explicit TestCertificates(const Names& names);
  ~TestCertificates();
  TestCertificates(const TestCertificates&) = delete;
  TestCertificates& operator=(const TestCertificates&) = delete;

  X509* server() const { return server_; }
  EVP_PKEY* serverKey() const { return serverKey_; }

  // PEM files: the authority's certificate (what a client is told to trust), the server's
  // certificate and its private key.
  void writeAuthority(const std::string& path) const;
  void writeServer(const std::string& path) const;
  void writeServerKey(const std::string& path) const;

 private:
  EVP_PKEY* authorityKey_ = nullptr;
  EVP_PKEY* serverKey_ = nullptr;
  X509* authority_ = nullptr;
  X509* server_ = nullptr;
};

}  // namespace tolvane::testing
