/*
 * Builds the TLS server context for the stub's HTTPS mode. It makes a fresh authority and server
 * certificate, writes the authority out for clients to trust, then loads the certificate and its
 * key into a new context that the caller has to free.
 */
#include "tests/support/portal_stub_tls.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/test_certificates.h"

namespace tolvane::testing::detail {

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "portal stub: %s failed\n", what);
  std::abort();
}

}  // namespace

SSL_CTX* newTestServerContext(const std::string& caPemPath) {
  const TestCertificates certs({.authority = "Portal Stub Test CA",
                                .server = "localhost",
                                .altNames = "DNS:localhost,IP:127.0.0.1",
                                .lifetimeSeconds = 7 * 24 * 3600});
  certs.writeAuthority(caPemPath);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  check(ctx != nullptr, "SSL_CTX_new");
  // The context takes its own references: the certificates may go.
  check(SSL_CTX_use_certificate(ctx, certs.server()) == 1, "SSL_CTX_use_certificate");
  // The key goes in after the certificate: OpenSSL then compares the two and refuses a mismatched
  // pair.
  check(SSL_CTX_use_PrivateKey(ctx, certs.serverKey()) == 1, "SSL_CTX_use_PrivateKey");
  return ctx;
}

}  // namespace tolvane::testing::detail
