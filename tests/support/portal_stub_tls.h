// Throw-away certificates for the portal stand-in's HTTPS mode.
#pragma once

#include <openssl/ssl.h>

#include <string>

namespace tolvane::testing::detail {

// A server context whose certificate (for localhost and 127.0.0.1) is signed by a fresh
// CA; the CA certificate is written as PEM to `caPemPath`. Aborts on failure: a test
// cannot run without it.
SSL_CTX* newTestServerContext(const std::string& caPemPath);

}  // namespace tolvane::testing::detail
