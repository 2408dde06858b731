// Turning a list or aggregate request's query (filters, sort, paging) into SQL pieces. Every
// value becomes a bound parameter; every name in the SQL comes from the kind's schema.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "portal/api_error.h"
#include "portal/db.h"
#include "portal/schema.h"

namespace tolvane::portal {

// The query string as decoded pairs, in order; a key may repeat.
using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The last value of `key`, or nothing.
const std::string* lastValue(const QueryPairs& q, std::string_view key);

// A condition over one table: " AND ..." pieces and their arguments, in placeholder order.
struct Condition {
  std::string sql;
  std::vector<SqlValue> args;

  void add(const std::string& piece, std::vector<SqlValue> values) {
    sql += " AND ";
    sql += piece;
    for (auto& v : values) args.push_back(std::move(v));
  }
};

struct Filters {
  Condition plain;   // every predicate but search
  Condition search;  // the search-index predicates, which run first and stop at the limit
  bool hasSearch() const { return !search.sql.empty(); }
};

// Reads every q[...] key but q[s]. A key that names no column is filter_unknown; a
// predicate the column's kind does not take is filter_unavailable; search on a field
// without a search index is search_field_unknown; a value not of the column's kind is
// filter_value_unknown. Several values of one eq key match any of them; several values of
// another predicate must all hold.
std::optional<ApiError> readFilters(const Kind& kind, const QueryPairs& q, Filters& out);

// q[s]: "<field> asc|desc" on a sortable field; several q[s] sort by each in turn. The
// result is an ORDER BY list that ends with the insertion order, so pages are stable.
std::optional<ApiError> readSort(const Kind& kind, const QueryPairs& q, std::string& orderBy);

struct Paging {
  std::int64_t page = 1;
  std::int64_t perPage = 25;
  std::int64_t offset = 0;
  static constexpr std::int64_t kDefaultPerPage = 25;
  static constexpr std::int64_t kMaxPerPage = 100;
  // The largest page, per_page or offset taken; their products stay far from overflow.
  static constexpr std::int64_t kMaxValue = 1'000'000'000;
};

// page >= 1, per_page >= 1 (above the maximum it is cut to it), offset >= 0, each at most
// kMaxValue.
std::optional<ApiError> readPaging(const QueryPairs& q, Paging& out);

}  // namespace tolvane::portal
