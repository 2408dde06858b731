// The aligned text table of --format table.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/json/json.h"

namespace tolvane::shell {

// Prints the body's object rows as an aligned table on `out`. Columns are the given names,
// or scalarColumns of the rows. A body that is not JSON, or a top-level scalar, is printed
// unchanged plus a line break; no rows print nothing.
Status renderTable(std::string_view body, const std::optional<std::vector<std::string>>& columns,
                   std::ostream& out);

// Names whose value is not an object or array in at least one row, in ascending byte
// order, "id" first when present.
std::vector<std::string> scalarColumns(const std::vector<const json::Object*>& rows);

// The text of one table cell; nullptr stands for an absent member.
std::string cell(const json::Value* v);

}  // namespace tolvane::shell
