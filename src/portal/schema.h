// The record kinds and routes the local portal serves, generated from the API description
// (schema.gen.cpp). Everything the query engine names in SQL comes from these tables.
#pragma once

#include <string_view>
#include <vector>

namespace tolvane::portal {

// How a column stores its values: times as UTC text "YYYY-MM-DDTHH:MM:SSZ" so that text
// order is time order, booleans as 0/1, lists and maps as JSON text.
enum class ColumnKind { kText, kInt, kReal, kBool, kTime, kJson };

struct Column {
  std::string_view name;
  ColumnKind kind;
  bool enumerated;  // an enum text: the portal accepts any value
  bool searchable;  // has a search index: `<name>_search` works
};

// A search over several fields whose matches are unioned: name_or_email over name, email.
struct SearchUnion {
  std::string_view field;
  std::vector<std::string_view> columns;
};

struct Kind {
  std::string_view table;  // snake case plural: rental_agreements
  std::string_view group;  // kebab case plural: rental-agreements
  bool siteScoped;         // records belong to the site in their paths
  std::vector<Column> columns;
  std::vector<std::string_view> sortable;
  std::vector<SearchUnion> unions;

  const Column* column(std::string_view name) const {
    for (const auto& c : columns)
      if (c.name == name) return &c;
    return nullptr;
  }
};

enum class Command { kList, kAggregate, kGet, kCreate, kUpdate, kDelete, kAction };

// How a body member is written in JSON.
enum class BodyKind { kText, kInt, kFloat, kBool, kTime, kTexts, kMap };

struct BodyMember {
  std::string_view key;
  BodyKind kind;
  bool required;
  bool nullable;  // null clears the field; elsewhere null is refused
};

struct Route {
  std::string_view method;  // GET, POST, PUT, DELETE
  std::string_view path;    // /rest/v1/sites/{site_id}/areas/{id}
  Command command;
  int kind;                 // index into kinds()
  std::string_view action;  // snake case name of a named action, else empty
  std::vector<BodyMember> body;
  std::vector<std::string_view> params;  // query keys besides paging, aggregates and q[...]
};

const std::vector<Kind>& kinds();
const std::vector<Route>& routes();

}  // namespace tolvane::portal
