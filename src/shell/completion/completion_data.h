// What Tab offers for flag values and <id> arguments, generated from the API description
// (completion_data.gen.cpp). Lists of names are comma-separated.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "api/client.gen.h"

namespace tolvane::shell {

struct CommandFields {
  std::string_view command;  // path below the root: "sites units list"
  std::string_view sortable;
  std::string_view timeFields;
  std::string_view columns;  // groupable
  std::string_view numericFields;
};

// A flag, or the <id> argument, that takes the IDs of the records a list operation returns.
struct IdSource {
  std::string_view command;
  std::string_view flag;      // without "--"; empty for the <id> argument
  std::string_view listPath;  // may hold {site_id}, filled from the line's --site-id
  std::string_view label;     // the member shown beside each ID, or empty
};

// Sends the list request for one page of IDs; the site ID fills {site_id} where the path has it.
struct IdLister {
  std::string_view listPath;
  Result<http::Response> (*list)(api::ClientInterface& client, const std::string& siteId);
};

// As many records as a portal sends in one page at most.
inline constexpr std::int32_t kIdPageSize = 100;

extern const std::string_view kGroupBuckets;
extern const std::string_view kAggregateFunctions;  // each goes with a numeric field
// Sorted by command.
std::span<const CommandFields> commandFields();
// Sorted by command, then flag.
std::span<const IdSource> idSources();
// Sorted by list path.
std::span<const IdLister> idListers();

}  // namespace tolvane::shell
