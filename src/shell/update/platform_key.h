// The key of this build's download in the release manifest: operating system and
// processor, lower case, joined by "/".
#pragma once

#include <string>
#include <string_view>

namespace tolvane::shell {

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

inline std::string platformKey() {
  return std::string(kPlatformOS) + "/" + std::string(kPlatformArch);
}

}  // namespace tolvane::shell
