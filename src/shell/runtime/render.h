// Printing a successful answer and turning an error answer into an exit error.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace tolvane::shell {

// Prints a successful answer: a table when --format is exactly "table", else indented
// JSON re-encoded from the parsed value. A body that is not JSON is printed unchanged
// plus a line break. Fails only when writing to the output fails.
Status render(std::string_view body);

// A status below 400 renders the body; anything else is apiFailure.
Status respond(int status, std::string_view body);

// An error carrying a process exit status.
inline Error exitError(int code, std::string msg) {
  return Error::exit(code, std::move(msg));
}

// The exit error for an error answer: "API error <status>: <message>", a hint line for
// known reasons, exit status 2 (400, 422), 3 (401, 403), 4 (404) or 1.
Error apiFailure(int status, std::string_view body);

}  // namespace tolvane::shell
