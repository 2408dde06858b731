// The filter predicates of q[<field>_<predicate>], one row each: the value kinds a predicate
// takes and how it matches. The generator (tools/gen/naming.py) keeps a table of its own and
// refuses to run when the two disagree, so a new predicate is one row here and one there.
#pragma once

#include <initializer_list>
#include <string_view>

#include "portal/schema.h"

namespace tolvane::portal {

enum class Match {
  kAnyOf,     // equals one of the values given
  kContains,  // holds the value as it stands
  kSearch,    // holds the value ignoring case, through the search index
  kAtLeast,
  kAtMost,
};

constexpr unsigned columnKinds(std::initializer_list<ColumnKind> kinds) {
  unsigned bits = 0;
  for (ColumnKind k : kinds) bits |= 1u << static_cast<unsigned>(k);
  return bits;
}

struct Predicate {
  std::string_view name;
  unsigned kinds;  // columnKinds() of the columns it applies to
  Match match;

  bool takes(ColumnKind kind) const { return (kinds & columnKinds({kind})) != 0; }
};

// clang-format off
inline constexpr Predicate kPredicates[] = {
    {"eq",     columnKinds({ColumnKind::kText, ColumnKind::kInt, ColumnKind::kReal, ColumnKind::kBool, ColumnKind::kTime}), Match::kAnyOf},
    {"cont",   columnKinds({ColumnKind::kText}), Match::kContains},
    {"search", columnKinds({ColumnKind::kText}), Match::kSearch},
    {"gteq",   columnKinds({ColumnKind::kInt, ColumnKind::kReal, ColumnKind::kTime}), Match::kAtLeast},
    {"lteq",   columnKinds({ColumnKind::kInt, ColumnKind::kReal, ColumnKind::kTime}), Match::kAtMost},
};
// clang-format on

// The row of that name, or nullptr.
inline const Predicate* findPredicate(std::string_view name) {
  for (const Predicate& p : kPredicates) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

}  // namespace tolvane::portal
