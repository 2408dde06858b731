/*
 * Computes SHA-256 through CNG: opens the algorithm, creates a hash, feeds it the input, finishes
 * it, and releases the hash before the algorithm. A failure at any step gives an empty string, not
 * a partial digest.
 */
#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <climits>

#include "platform/digest/hex.h"
#include "platform/digest/sha256.h"

namespace tolvane::digest {

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[32] = {};
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    return "";  // never equal to a digest, so a checked download is refused
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return "";
  }
  bool ok = true;
  while (ok && !bytes.empty()) {
    // The length parameter is a 32-bit ULONG, so longer input takes several calls. Empty input
    // skips the loop and still gets its digest.
    const ULONG chunk = bytes.size() > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(bytes.size());
    ok = BCRYPT_SUCCESS(
        BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), chunk, 0));
    bytes.remove_prefix(chunk);
  }
  ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
  BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return ok ? hex(digest, sizeof digest) : "";
}

}  // namespace tolvane::digest
