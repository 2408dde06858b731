// Plain value-based forms of the table and of the column aligner. They are slow and
// simple on purpose: tests and fuzzing check the streaming table against them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace tolvane::shell::reference {

// The aligner as a block-by-block recursion over lines, flushing after one-cell lines.
std::string align(std::string_view text);

// What renderTable writes for the body, or its error: parse into values, pick rows and
// columns, join cells with tabs, align.
Result<std::string> table(std::string_view body,
                          const std::optional<std::vector<std::string>>& columns);

// What render writes in JSON format: the indented value, or the body plus a line break.
std::string indented(std::string_view body);

}  // namespace tolvane::shell::reference
