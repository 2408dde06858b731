// What the portal's answers hold beyond the columns the API description gives each kind: the
// members a record keeps of its own (made by the portal, or carried by the demo records) and
// the answer headers. The generator reads both tables (tools/gen/emit_portal.py) and refuses
// a description whose record shapes or answers leave one out, so a member or header added
// here is one row, and the description then has to say it.
#pragma once

#include <string_view>

#include "portal/schema.h"

namespace tolvane::portal {

struct OwnMember {
  std::string_view table;
  std::string_view name;
  ColumnKind kind;
};

// clang-format off
inline constexpr OwnMember kOwnMembers[] = {
    {"events", "event_type", ColumnKind::kText},
    {"events", "occurred_at", ColumnKind::kTime},
    {"events", "site_id", ColumnKind::kText},
    {"events", "entrance_id", ColumnKind::kText},
    {"events", "unit_id", ColumnKind::kText},
    {"events", "tenant_id", ColumnKind::kText},
    {"events", "account_id", ColumnKind::kText},
    {"events", "rental_agreement_id", ColumnKind::kText},
    {"events", "interaction_request_id", ColumnKind::kText},
    {"events", "incident_id", ColumnKind::kText},
    {"tenant_memberships", "pin_code", ColumnKind::kText},
    {"visits", "ended_at", ColumnKind::kTime},
    {"webhook_endpoints", "secret", ColumnKind::kText},
    {"webhook_endpoints", "enabled", ColumnKind::kBool},
};
// clang-format on

inline bool isOwnMember(std::string_view table, std::string_view name) {
  for (const OwnMember& m : kOwnMembers) {
    if (m.table == table && m.name == name) return true;
  }
  return false;
}

struct AnswerHeader {
  Command command;  // the answers of this command carry it
  std::string_view name;
};

inline constexpr std::string_view kNextPageHeader = "X-Next-Page";
inline constexpr std::string_view kSearchTruncatedHeader = "X-Search-Truncated";

// clang-format off
inline constexpr AnswerHeader kAnswerHeaders[] = {
    {Command::kList, kNextPageHeader},
    {Command::kList, kSearchTruncatedHeader},
    {Command::kAggregate, kSearchTruncatedHeader},
};
// clang-format on

}  // namespace tolvane::portal
