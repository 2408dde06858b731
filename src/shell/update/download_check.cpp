/*
 * Holds a download against two separate statements about it: the length the server announced and
 * the SHA-256 the manifest lists for the platform. The checks share no state and touch no file;
 * each stops at the first disagreement and returns it as a plain error.
 */
#include "shell/update/download_check.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>

#include "platform/base/quote.h"
#include "platform/base/text.h"
#include "platform/digest/sha256.h"

namespace tolvane::shell {

std::string sha256Hex(std::string_view bytes) {
  return digest::sha256Hex(bytes);
}

Status checkLength(std::uint64_t received, std::string_view contentLength) {
  std::uint64_t announced = 0;
  const auto* end = contentLength.data() + contentLength.size();
  const auto [rest, err] = std::from_chars(contentLength.data(), end, announced);
  // from_chars takes no sign or white space and stops at the first non-digit, so "12, 12" leaves
  // rest short of end; empty text and numbers beyond 64 bits set err.
  if (err != std::errc() || rest != end) {
    return Error::plain("the server announced " + quote(std::string(contentLength)) +
                        " as the download's length");
  }
  if (announced != received) {
    return Error::plain("downloaded " + std::to_string(received) +
                        " bytes, but the server announced " + std::to_string(announced));
  }
  return Status::success();
}

Status checkDownload(std::string_view bytes,
                     const std::optional<std::map<std::string, std::string>>& checksums,
                     std::string_view platform) {
  if (bytes.empty()) return Error::plain("downloaded file is empty");
  if (!checksums) return Status::success();

  const auto entry = checksums->find(std::string(platform));
  if (entry == checksums->end()) {
    return Error::plain("no checksum for platform " + std::string(platform));
  }
  std::string expected = entry->second;
  const bool isHex =
      expected.size() == 64 && std::all_of(expected.begin(), expected.end(),
                                           [](unsigned char c) { return std::isxdigit(c) != 0; });
  // Tested before the comparison, so that a malformed entry is reported as such and not as a
  // mismatch.
  if (!isHex) {
    return Error::plain("checksum for platform " + std::string(platform) +
                        " is not a hex SHA-256 digest: " + quote(expected));
  }
  // The computed digest is lower case, so an entry in capitals must be lowered to match.
  expected = asciiLowered(expected);
  const std::string actual = sha256Hex(bytes);
  if (actual != expected) {
    return Error::plain("checksum mismatch: expected " + expected + ", got " + actual);
  }
  return Status::success();
}

}  // namespace tolvane::shell
