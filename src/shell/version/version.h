#pragma once

#include <string_view>

namespace tolvane::shell {

// Substituted at build time from the project version; never read at run time.
inline constexpr std::string_view kVersion = TOLVANE_VERSION;
inline constexpr std::string_view kUpdateBaseURL = TOLVANE_UPDATE_BASE_URL;

}  // namespace tolvane::shell
