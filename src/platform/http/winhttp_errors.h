// WinHTTP failures in words, and which of them may pass when tried again.
#pragma once

#include <windows.h>

#include <string>

namespace tolvane::http {

// The failure in words: the program's own for the common ones (the same on every Windows
// version and display language), else the system's message for it with the number in
// parentheses.
std::string describeWinHttpError(DWORD code);

// Failures where the same request may well succeed a moment later.
bool isTransientWinHttpError(DWORD code);

}  // namespace tolvane::http
