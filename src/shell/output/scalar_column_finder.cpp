/*
 * Numbers each name on first sight and marks it once a row holds a scalar for it; columns()
 * returns the marked names. While rows repeat the same names, add() reuses the mapping from
 * members to numbers and looks only at unmarked ones. A row with a repeated name has all its
 * members checked instead.
 */
#include "shell/output/scalar_column_finder.h"

#include <algorithm>

namespace tolvane::shell {

bool ScalarColumnFinder::add(const RowReader& row) {
  // Counting from 1 keeps the initial 0 in seenInRow_ from matching a row.
  const std::size_t r = ++rows_;
  const std::vector<RowValue>& members = row.members();
  if (!row.sameNamesAsLast() || memberIds_.size() != members.size()) {
    memberIds_.clear();
    distinctIds_.clear();
    repeats_ = false;
    pendingKnown_ = false;
    for (std::size_t k = 0; k < members.size(); ++k) {
      const std::string_view name = row.name(k);
      auto it = ids_.find(name);
      if (it == ids_.end()) {
        it = ids_.emplace(std::string(name), names_.size()).first;
        // The view stays valid because rehashing an unordered_map does not move its keys.
        names_.push_back(it->first);
        everScalar_.push_back(false);
        seenInRow_.push_back(0);
        lastScalar_.push_back(false);
      }
      if (seenInRow_[it->second] == r) {
        repeats_ = true;
      } else {
        seenInRow_[it->second] = r;
        distinctIds_.push_back(it->second);
      }
      memberIds_.push_back(it->second);
    }
  }
  bool grew = false;
  if (!repeats_) {
    if (!pendingKnown_) {
      pending_.clear();
      for (std::size_t k = 0; k < members.size(); ++k) {
        if (!everScalar_[memberIds_[k]]) pending_.push_back(k);
      }
      pendingKnown_ = true;
    }
    for (std::size_t k : pending_) {
      if (isScalar(members[k])) {
        everScalar_[memberIds_[k]] = true;
        grew = true;
      }
    }
    // pending_ still lists the names just marked, so the next row has to rebuild it.
    if (grew) pendingKnown_ = false;
    return grew;
  }
  // A repeated name counts with its last value in the row.
  for (std::size_t k = 0; k < members.size(); ++k)
    lastScalar_[memberIds_[k]] = isScalar(members[k]);
  // For {"a":1,"a":{}} the last value is an object, so this row does not mark `a`.
  for (std::size_t id : distinctIds_) {
    if (lastScalar_[id] && !everScalar_[id]) {
      everScalar_[id] = true;
      grew = true;
    }
  }
  return grew;
}

std::vector<std::string> ScalarColumnFinder::columns() const {
  std::vector<std::string> out;
  for (std::size_t id = 0; id < names_.size(); ++id) {
    if (everScalar_[id]) out.emplace_back(names_[id]);
  }
  putInColumnOrder(out);
  return out;
}

void putInColumnOrder(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end());
  auto id = std::find(names.begin(), names.end(), "id");
  // Moves "id" to the front and keeps the others sorted: a, id, z becomes id, a, z.
  if (id != names.end()) std::rotate(names.begin(), id, id + 1);
}

}  // namespace tolvane::shell
