/*
 * Turns the key-value pairs of a list request into SQL conditions, an ORDER BY list and paging
 * numbers. readFilters() groups repeated keys, splits each into field and predicate and hands them
 * to addPredicate(), which adds to out.plain or out.search. Only names from the Kind's own tables
 * enter the SQL text, while client values are passed beside it as arguments for the placeholders.
 * The readers stop at the first error and return it; their output may then be partly filled and
 * must not be used.
 */
#include "portal/query.h"

#include <map>

#include "portal/casefold.h"
#include "portal/predicates.h"
#include "portal/values.h"

namespace tolvane::portal {
namespace {

ApiError refusal(std::string reason, std::string message) {
  return ApiError{422, std::move(reason), std::move(message)};
}

// One search term over the given columns: each column's text holds the term, ignoring
// case (Unicode simple case folding, fold() of db.cpp); the columns' matches are unioned.
void addSearch(const std::vector<std::string_view>& columns, const std::string& term,
               Condition& out) {
  // The parentheses keep the ORs one condition whatever it is joined with. Two columns give
  // (instr(fold(name), ?) > 0 OR instr(fold(email), ?) > 0), with the names quoted.
  std::string piece = "(";
  std::vector<SqlValue> args;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) piece += " OR ";
    piece += "instr(fold(" + quoteName(columns[i]) + "), ?) > 0";
    // Each placeholder takes its own copy of the term. It is folded here because instr() compares
    // exactly and the column side is folded in SQL.
    args.emplace_back(caseFolded(term));
  }
  piece += ")";
  out.add(piece, std::move(args));
}

std::optional<ApiError> addPredicate(const Kind& kind, const std::string& key,
                                     const std::string& field, const Predicate& predicate,
                                     const std::vector<std::string>& values, Filters& out) {
  // Unions come first, because a name like name_or_email need not be a column and the look-up
  // below would refuse it.
  if (predicate.match == Match::kSearch) {
    for (const auto& u : kind.unions) {
      if (u.field == field) {
        for (const auto& v : values) addSearch(u.columns, v, out.search);
        return std::nullopt;
      }
    }
  }
  const Column* column = kind.column(field);
  if (column == nullptr) {
    return refusal("filter_unknown", "Unknown filter " + key + " for " + std::string(kind.group));
  }
  // Search depends on the column's searchable flag, not on takes(), so this test must precede it
  // to give search_field_unknown.
  if (predicate.match == Match::kSearch) {
    if (!column->searchable) {
      return refusal("search_field_unknown", field + " has no search index");
    }
    for (const auto& v : values) addSearch({column->name}, v, out.search);
    return std::nullopt;
  }
  if (!predicate.takes(column->kind)) {
    return refusal("filter_unavailable", "Filter " + key + " is not available: " + field +
                                             " does not take " + std::string(predicate.name));
  }
  std::vector<SqlValue> converted;
  for (const auto& v : values) {
    // All values are converted before any condition is added, so a bad second value leaves nothing
    // of this key in out.
    auto value = filterValue(column->kind, v);
    if (!value) {
      return refusal("filter_value_unknown", "Invalid value for " + key + ": " + v);
    }
    converted.push_back(std::move(*value));
  }
  const std::string name = quoteName(column->name);
  if (predicate.match == Match::kAnyOf) {
    std::string list;
    // Two values give "?, ?". The list is never empty, since readFilters() creates a key together
    // with its first value.
    for (std::size_t i = 0; i < converted.size(); ++i) list += i == 0 ? "?" : ", ?";
    out.plain.add(name + " IN (" + list + ")", std::move(converted));
  } else {
    // Literal containment: instr() gives '%' and '_' no meaning, unlike LIKE.
    const std::string piece = predicate.match == Match::kContains  ? "instr(" + name + ", ?) > 0"
                              : predicate.match == Match::kAtLeast ? name + " >= ?"
                                                                   : name + " <= ?";
    // One condition for each value, unlike the single IN list above.
    for (auto& v : converted) out.plain.add(piece, {std::move(v)});
  }
  return std::nullopt;
}

}  // namespace

// The last of several equal keys wins. The pointer is into q and is valid only as long as q is;
// null means the key is absent.
const std::string* lastValue(const QueryPairs& q, std::string_view key) {
  const std::string* found = nullptr;
  for (const auto& [k, v] : q)
    if (k == key) found = &v;
  return found;
}

std::optional<ApiError> readFilters(const Kind& kind, const QueryPairs& q, Filters& out) {
  // Keys in order of first appearance, each with its values in order.
  std::vector<std::pair<std::string, std::vector<std::string>>> keys;
  std::map<std::string, std::size_t> where;
  for (const auto& [k, v] : q) {
    // Other parameters are passed over without an error, and q[s] is left to readSort(). "q[]"
    // gets through with an empty inner name and is refused below.
    if (k.size() < 3 || k.compare(0, 2, "q[") != 0 || k.back() != ']' || k == "q[s]") continue;
    // emplace() leaves an existing entry alone, so a repeated key finds its first index.
    auto [it, fresh] = where.emplace(k, keys.size());
    if (fresh) keys.push_back({k, {}});
    keys[it->second].second.push_back(v);
  }
  for (const auto& [key, values] : keys) {
    const std::string inner = key.substr(2, key.size() - 3);
    // Splits at the last underscore because field names contain them: created_at_gteq gives
    // created_at and gteq. A predicate name therefore can't hold an underscore.
    const auto cut = inner.rfind('_');
    if (cut == std::string::npos || cut == 0) {
      return refusal("filter_unknown", "Unknown filter " + key + " for " + std::string(kind.group));
    }
    const Predicate* predicate = findPredicate(std::string_view(inner).substr(cut + 1));
    if (predicate == nullptr) {
      return refusal("filter_unknown", "Unknown filter " + key + " for " + std::string(kind.group));
    }
    if (auto err = addPredicate(kind, key, inner.substr(0, cut), *predicate, values, out)) {
      return err;
    }
  }
  return std::nullopt;
}

std::optional<ApiError> readSort(const Kind& kind, const QueryPairs& q, std::string& orderBy) {
  orderBy.clear();
  for (const auto& [k, v] : q) {
    if (k != "q[s]") continue;
    const auto start = v.find_first_not_of(' ');
    // For a blank value the search starts at the end and finds nothing, so the field is empty and
    // refused as unsortable. "name  desc" gives the field "name" and, once trimmed, the direction
    // "desc".
    const auto stop = v.find(' ', start == std::string::npos ? v.size() : start);
    const std::string field =
        start == std::string::npos
            ? ""
            : v.substr(start, stop == std::string::npos ? v.npos : stop - start);
    std::string direction = stop == std::string::npos ? "" : v.substr(stop);
    direction.erase(0, direction.find_first_not_of(' '));
    direction.erase(direction.find_last_not_of(' ') + 1);
    const Column* column = kind.column(field);
    bool sortable = false;
    for (auto s : kind.sortable) sortable = sortable || s == field;
    if (!sortable || column == nullptr) {
      return refusal("sort_field_unknown",
                     "Cannot sort " + std::string(kind.group) + " by \"" + field + "\"");
    }
    if (direction != "" && direction != "asc" && direction != "desc") {
      return refusal("sort_field_unknown",
                     "Sort direction must be asc or desc, not \"" + direction + "\"");
    }
    // Repeated q[s] keys add up, the first one weighing most.
    orderBy += quoteName(column->name) + (direction == "desc" ? " DESC, " : " ASC, ");
  }
  // Settles ties between equal sort values, and is the whole order when no q[s] is given.
  orderBy += "row_seq ASC";
  return std::nullopt;
}

std::optional<ApiError> readPaging(const QueryPairs& q, Paging& out) {
  struct Field {
    const char* key;
    // A reference, so storing through the loop's copy of Field writes to out itself.
    std::int64_t& into;
    std::int64_t min;
  };
  for (Field f : {Field{"page", out.page, 1}, Field{"per_page", out.perPage, 1},
                  Field{"offset", out.offset, 0}}) {
    const std::string* v = lastValue(q, f.key);
    // An absent key leaves the value the caller had in out.
    if (v == nullptr) continue;
    auto n = parseInteger(*v);
    if (!n || *n < f.min || *n > Paging::kMaxValue) {
      return ApiError{422, "parameter_invalid",
                      std::string(f.key) + " must be a whole number from " + std::to_string(f.min) +
                          " to " + std::to_string(Paging::kMaxValue) + ", not \"" + *v + "\""};
    }
    f.into = *n;
  }
  // Done after the range check: 1000 is cut to the maximum page size, while a number above
  // kMaxValue has already been refused.
  if (out.perPage > Paging::kMaxPerPage) out.perPage = Paging::kMaxPerPage;
  return std::nullopt;
}

}  // namespace tolvane::portal
