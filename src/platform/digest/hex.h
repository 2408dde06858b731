/*
 * Writes bytes as lower-case hex, two digits each with the high half first, so 0x0F gives "0f".
 */
#pragma once

#include <cstddef>
#include <string>

namespace tolvane::digest {

inline std::string hex(const unsigned char* bytes, std::size_t length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xf];
  }
  return out;
}

}  // namespace tolvane::digest
