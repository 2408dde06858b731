// Printing a successful answer and turning an error answer into an exit error.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace tolvane::shell {

// How a run prints its results: --format and --columns as given.
struct OutputFormat {
  std::string format = "json";  // exactly "table" selects the table; anything else is JSON
  std::string columns;          // --columns text, split by splitColumns
};

// Prints a successful answer on `out`: a table when the format is exactly "table", else
// indented JSON re-encoded from the parsed value. A body that is not JSON is printed
// unchanged plus a line break. Fails only when writing to `out` fails.
Status render(std::string_view body, const OutputFormat& format, std::ostream& out);

// A status below 400 renders the body; anything else is apiFailure.
Status respond(int status, std::string_view body, const OutputFormat& format, std::ostream& out);

// An error carrying a process exit status.
inline Error exitError(int code, std::string msg) {
  return Error::exit(code, std::move(msg));
}

// The exit error for an error answer: "API error <status>: <message>", a hint line for
// known reasons, exit status 2 (400, 422), 3 (401, 403), 4 (404) or 1.
Error apiFailure(int status, std::string_view body);

}  // namespace tolvane::shell
