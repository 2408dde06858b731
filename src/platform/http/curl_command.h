// A request written as one `curl` command line that sends the same bytes as this program's
// HTTP client, for pasting into a shell or a ticket.
#pragma once

#include <string>
#include <string_view>

#include "platform/http/http.h"

namespace tolvane::http {

// Every occurrence of `secret` in the request is written as "$<secretVariable>" inside
// double quotes, so the line carries no key; everything else is single-quoted where the
// shell would read it otherwise. An empty `secret` is left alone.
std::string curlCommand(const Request& request, std::string_view secret,
                        std::string_view secretVariable);

// `word` as a POSIX shell reads it back: unchanged when it holds only safe characters,
// otherwise in single quotes (a quote inside as '\'').
std::string shellQuoted(std::string_view word);

}  // namespace tolvane::http
