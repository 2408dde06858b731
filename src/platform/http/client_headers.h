// What every request of the program says about itself: its name, and the content
// encodings this platform's HTTP client decodes.
#pragma once

#include <string>
#include <string_view>

#include "platform/http/http.h"

namespace tolvane::http {

// This build's operating system and processor, lower case, as release downloads are named.
#if defined(_WIN32)
inline constexpr std::string_view kPlatformOS = "windows";
#elif defined(__APPLE__)
inline constexpr std::string_view kPlatformOS = "darwin";
#elif defined(__linux__)
inline constexpr std::string_view kPlatformOS = "linux";
#else
#error "no release platform name for this operating system"
#endif

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr std::string_view kPlatformArch = "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr std::string_view kPlatformArch = "arm64";
#elif defined(__i386__) || defined(_M_IX86)
inline constexpr std::string_view kPlatformArch = "386";
#else
#error "no release platform name for this processor"
#endif

// "tolvane-cli/<version> (<os>/<arch>)", the version being the one `version` prints.
std::string userAgent();

// The Accept-Encoding value: every content encoding the platform's client decodes
// ("gzip, deflate, br, zstd" with Debian's libcurl, "gzip, deflate" with WinHTTP), or ""
// where it decodes none. A request that carries this header gets its answer decoded by the
// doer.
std::string_view acceptedEncodings();

// Sets User-Agent and Accept-Encoding (when there is something to offer), each unless the
// request already has one.
void addClientHeaders(Headers& headers);

}  // namespace tolvane::http
