// UTF-8 inside the program, UTF-16 at the Windows API: conversions for that edge.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::os {

// Invalid UTF-8 becomes U+FFFD rather than failing: a path or argument is still passed on.
std::wstring widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

// The same through the system's ANSI code page, for the APIs that turn wide text into bytes
// (and back) with it.
std::wstring widenAnsi(std::string_view bytes);
std::string narrowAnsi(std::wstring_view text);

}  // namespace tolvane::os
