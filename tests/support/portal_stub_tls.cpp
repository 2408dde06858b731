/*
 * Builds a self-signed CA and a server certificate signed by it in memory, then loads the server's
 * certificate and key into a TLS context that the caller must free. Only the CA certificate is
 * written to disk; both private keys stay in the process. Keys are new on each call, so a CA file
 * from one call does not vouch for the server of another.
 */
#include "tests/support/portal_stub_tls.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>

namespace tolvane::testing::detail {

namespace {

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "portal stub: %s failed\n", what);
  std::abort();
}

void check(bool ok, const char* what) {
  if (!ok) die(what);
}

// "hash" and "keyid" are computed from the certificates in the context, so `cert` needs its public
// key, and `issuer` its own key identifier, before this is called.
void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr && X509_add_ext(cert, ext, -1) == 1, "adding a certificate extension");
  X509_EXTENSION_free(ext);
}

X509* newCertificate(EVP_PKEY* key, const char* commonName, long serial) {
  X509* cert = X509_new();
  check(cert != nullptr, "X509_new");
  // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Starting an hour in the past keeps the certificate valid for a clock that runs slightly
  // behind.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  return cert;
}

}  // namespace

SSL_CTX* newTestServerContext(const std::string& caPemPath) {
  EVP_PKEY* caKey = EVP_EC_gen("P-256");
  EVP_PKEY* serverKey = EVP_EC_gen("P-256");
  check(caKey != nullptr && serverKey != nullptr, "key generation");

  X509* ca = newCertificate(caKey, "Portal Stub Test CA", 1);
  // Issuer and subject are the same name, which makes this the root of the chain.
  X509_set_issuer_name(ca, X509_get_subject_name(ca));
  addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(ca, ca, NID_subject_key_identifier, "hash");
  // Signing comes last because the signature covers the name and the extensions; a later change
  // would invalidate it. X509_sign returns the signature's size, hence the test for > 0.
  check(X509_sign(ca, caKey, EVP_sha256()) > 0, "signing the CA");

  X509* server = newCertificate(serverKey, "localhost", 2);
  X509_set_issuer_name(server, X509_get_subject_name(ca));
  addExtension(server, ca, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(server, ca, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  addExtension(server, ca, NID_ext_key_usage, "serverAuth");
  addExtension(server, ca, NID_authority_key_identifier, "keyid");
  check(X509_sign(server, caKey, EVP_sha256()) > 0, "signing the server certificate");

  FILE* out = std::fopen(caPemPath.c_str(), "w");
  check(out != nullptr, "creating the CA file");
  check(PEM_write_X509(out, ca) == 1, "writing the CA file");
  // Buffered data may reach the disk only on closing, so a failure here counts as a failed write.
  check(std::fclose(out) == 0, "closing the CA file");

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  check(ctx != nullptr, "SSL_CTX_new");
  check(SSL_CTX_use_certificate(ctx, server) == 1, "SSL_CTX_use_certificate");
  check(SSL_CTX_use_PrivateKey(ctx, serverKey) == 1, "SSL_CTX_use_PrivateKey");

  // The context holds its own references to the server certificate and key, so these can be
  // released.
  X509_free(server);
  X509_free(ca);
  EVP_PKEY_free(serverKey);
  EVP_PKEY_free(caKey);
  return ctx;
}

}  // namespace tolvane::testing::detail
