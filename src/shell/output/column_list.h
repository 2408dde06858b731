// The column names of --columns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::shell {

// The --columns text as names: split at ",", trimmed, empty pieces dropped; none when
// nothing is left.
std::optional<std::vector<std::string>> splitColumns(std::string_view text);

}  // namespace tolvane::shell
