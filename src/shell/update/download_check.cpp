#include "shell/update/download_check.h"

#include <algorithm>
#include <cctype>

#include "platform/base/quote.h"
#include "platform/digest/sha256.h"

namespace tolvane::shell {

std::string sha256Hex(std::string_view bytes) {
  return digest::sha256Hex(bytes);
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
  if (!isHex) {
    return Error::plain("checksum for platform " + std::string(platform) +
                        " is not a hex SHA-256 digest: " + quote(expected));
  }
  std::transform(expected.begin(), expected.end(), expected.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string actual = sha256Hex(bytes);
  if (actual != expected) {
    return Error::plain("checksum mismatch: expected " + expected + ", got " + actual);
  }
  return Status::success();
}

}  // namespace tolvane::shell
