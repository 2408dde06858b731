// The table's columns when none are given, found row by row: the names whose value is not
// an object or array in at least one row, in ascending byte order, "id" first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shell/output/name_map.h"
#include "shell/output/table_row_reader.h"

namespace tolvane::shell {

// Puts column names in the table's order: ascending byte order, "id" first.
void putInColumnOrder(std::vector<std::string>& names);

class ScalarColumnFinder {
 public:
  explicit ScalarColumnFinder(std::string_view body) : body_(body) {}

  // Takes the row `row` read last. True when a name became a column with it.
  bool add(const RowReader& row);
  // The columns of the rows taken so far.
  std::vector<std::string> columns() const;

 private:
  bool isScalar(const RowValue& v) const {
    const char c = body_[v.start];
    return c != '{' && c != '[';
  }

  std::string_view body_;
  NameMap<std::size_t> ids_;
  std::vector<std::string_view> names_;  // by id, pointing into `ids_` keys
  std::vector<char> everScalar_;
  std::vector<std::size_t> seenInRow_;  // the number (from 1) of the last row that had the id
  std::vector<char> lastScalar_;
  std::vector<std::size_t> memberIds_;    // ids of the last row's members, by position
  std::vector<std::size_t> distinctIds_;  // the same without repeats
  bool repeats_ = false;                  // whether a name occurs twice in those members
  // Without repeats: the positions of those members whose names are not columns yet, the
  // only ones a row with the same names can add.
  std::vector<std::size_t> pending_;
  bool pendingKnown_ = false;
  std::size_t rows_ = 0;
};

}  // namespace tolvane::shell
