// A request written as one `curl` command line that sends the same bytes as this program's
// HTTP client, for pasting into a shell or a ticket.
#pragma once

#include <string>
#include <string_view>

#include "platform/http/http.h"

namespace tolvane::http {

// The shell a line is written for. PowerShell names curl.exe, which Windows 10 and later
// ship (there `curl` alone may be PowerShell's own web command).
enum class ReplayShell { posix, powershell };

// The shell this platform's users paste into: PowerShell on Windows, else a POSIX shell.
ReplayShell nativeReplayShell();

// Every occurrence of `secret` in the request is written as the variable `secretVariable`
// ("$VAR" in double quotes; PowerShell: ${env:VAR} inside a double-quoted word), so the line
// carries no key; everything else is quoted where the shell would read it otherwise. An
// empty `secret` is left alone.
std::string curlCommand(const Request& request, std::string_view secret,
                        std::string_view secretVariable, ReplayShell shell = nativeReplayShell());

}  // namespace tolvane::http
