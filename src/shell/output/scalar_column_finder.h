// The table's columns when none are given, found row by row: the names whose value is not
// an object or array in at least one row, in ascending byte order, "id" first.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/output/table_row_reader.h"

namespace tolvane::shell {

class ScalarColumnFinder {
 public:
  explicit ScalarColumnFinder(std::string_view body) : body_(body) {}

  // Takes the row `row` read last. True when a name became a column with it.
  bool add(const RowReader& row);
  // The columns of the rows taken so far.
  std::vector<std::string> columns() const;

 private:
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  std::string_view body_;
  std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> ids_;
  std::vector<std::string_view> names_;  // by id, pointing into `ids_` keys
  std::vector<bool> everScalar_;
  std::vector<std::size_t> seenInRow_;  // row number + 1 that last touched the id
  std::vector<bool> lastScalar_;
  std::vector<std::size_t> touched_;
  std::vector<std::size_t> memberIds_;  // ids of the last row's members, by position
  std::size_t rows_ = 0;
};

}  // namespace tolvane::shell
