/*
 * Builds a two-level certificate chain in memory with OpenSSL and writes its parts out as PEM. The
 * constructor makes both P-256 keys, then the self-signed authority, then the server certificate,
 * which takes its issuer name, key identifier and signature from the authority, so that order
 * matters. The object owns the keys and certificates until its destructor runs, and the write
 * methods only read them.
 */
#include "tests/support/test_certificates.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>

namespace tolvane::testing {

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "test certificates: %s failed\n", what);
  std::abort();
}

// The context lets OpenSSL derive values from the certificates: "hash" digests the subject's
// public key, which must already be set, and "keyid" copies the issuer's subject key identifier.
// X509_add_ext stores a copy, so the extension is freed here.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr && X509_add_ext(cert, ext, -1) == 1, "adding a certificate extension");
  X509_EXTENSION_free(ext);
}

// Leaves the issuer name, extensions and signature to the caller, who owns the result.
X509* newCertificate(EVP_PKEY* key, const std::string& commonName, long serial,
                     long lifetimeSeconds) {
  X509* cert = X509_new();
  check(cert != nullptr, "X509_new");
  // Versions are encoded from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), lifetimeSeconds);
  X509_set_pubkey(cert, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  return cert;
}

template <typename Write>
void writePem(const std::string& path, Write write) {
  FILE* out = std::fopen(path.c_str(), "w");
  check(out != nullptr, "creating a PEM file");
  const bool ok = write(out) == 1;
  // fclose comes first so the file is closed even after a failed write; it also reports errors
  // from flushing buffered data.
  check(std::fclose(out) == 0 && ok, "writing a PEM file");
}

}  // namespace

TestCertificates::TestCertificates(const Names& names) {
  authorityKey_ = EVP_EC_gen("P-256");
  serverKey_ = EVP_EC_gen("P-256");
  check(authorityKey_ != nullptr && serverKey_ != nullptr, "key generation");

  authority_ = newCertificate(authorityKey_, names.authority, 1, names.lifetimeSeconds);
  X509* ca = authority_;
  X509_set_issuer_name(ca, X509_get_subject_name(ca));
  addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(ca, ca, NID_subject_key_identifier, "hash");
  // The signature covers the names and extensions, so signing comes last.
  check(X509_sign(ca, authorityKey_, EVP_sha256()) > 0, "signing the CA");

  server_ = newCertificate(serverKey_, names.server, 2, names.lifetimeSeconds);
  X509_set_issuer_name(server_, X509_get_subject_name(ca));
  addExtension(server_, ca, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(server_, ca, NID_subject_alt_name, names.altNames);
  addExtension(server_, ca, NID_ext_key_usage, "serverAuth");
  addExtension(server_, ca, NID_authority_key_identifier, "keyid");
  check(X509_sign(server_, authorityKey_, EVP_sha256()) > 0, "signing the server certificate");
}

TestCertificates::~TestCertificates() {
  X509_free(server_);
  X509_free(authority_);
  EVP_PKEY_free(serverKey_);
  EVP_PKEY_free(authorityKey_);
}

void TestCertificates::writeAuthority(const std::string& path) const {
  writePem(path, [&](FILE* f) { return PEM_write_X509(f, authority_); });
}

void TestCertificates::writeServer(const std::string& path) const {
  writePem(path, [&](FILE* f) { return PEM_write_X509(f, server_); });
}

void TestCertificates::writeServerKey(const std::string& path) const {
  writePem(path, [&](FILE* f) {
    // With no cipher given, the key is written unencrypted and needs no passphrase.
    return PEM_write_PrivateKey(f, serverKey_, nullptr, nullptr, 0, nullptr, nullptr);
  });
}

}  // namespace tolvane::testing
