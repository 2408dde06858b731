// SHA-256 through the system's cryptography: OpenSSL on Linux, CNG on Windows.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::digest {

// Lower-case hex SHA-256 of `bytes`.
std::string sha256Hex(std::string_view bytes);

}  // namespace tolvane::digest
