/*
 * Hashes the whole input in one OpenSSL call, then converts as many bytes as it reports to hex.
 */
#include <openssl/evp.h>

#include "platform/digest/hex.h"
#include "platform/digest/sha256.h"

namespace tolvane::digest {

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return hex(digest, length);
}

}  // namespace tolvane::digest
