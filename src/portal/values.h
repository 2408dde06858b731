// Converting request values into column values and stored rows into JSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "portal/db.h"
#include "portal/schema.h"

namespace tolvane::portal {

// An RFC 3339 time as the UTC text every time column holds ("2026-03-01T12:00:00Z");
// fractions of a second are dropped. Nothing for text that is not such a time.
std::optional<std::string> storedTime(std::string_view text);
std::optional<std::int64_t> epochSeconds(std::string_view stored);
std::string formatEpoch(std::int64_t seconds);

// A filter value of a column's kind: nothing when the text is not of that kind.
std::optional<SqlValue> filterValue(ColumnKind kind, std::string_view text);

// Strict decimal integer; nothing on any other character or overflow.
std::optional<std::int64_t> parseInteger(std::string_view text);

// The JSON of a stored value of a column.
json::Value jsonOf(ColumnKind kind, const SqlValue& v);

// Whether text is well-formed UTF-8.
bool validUtf8(std::string_view text);

}  // namespace tolvane::portal
