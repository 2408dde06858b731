/*
 * Stores a JSON object as a vector of members sorted by name, each name once, and gives the
 * wording for value kinds. Bulk construction sorts and removes duplicates in one pass, while set
 * and both find overloads binary-search, so they depend on that order being kept.
 */
#include <algorithm>

#include "platform/json/json.h"

namespace tolvane::json {

Object::Object(std::initializer_list<Member> members)
    : Object(fromDocumentOrder(std::vector<Member>(members))) {}

Object Object::fromDocumentOrder(std::vector<Member> members) {
  Object o;
  const auto byName = [](const Member& a, const Member& b) { return a.first < b.first; };
  // Equal neighbours count as sorted. The sort must be stable, or the last duplicate in the
  // document could not be told from the earlier ones.
  if (!std::is_sorted(members.begin(), members.end(), byName)) {
    std::stable_sort(members.begin(), members.end(), byName);
  }
  // Equal names now stand together in document order: keep the last of each run.
  std::size_t out = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    // With a:1, b:2, a:3 the sorted run is a:1, a:3, b:2: a:1 is skipped, a:3 moves to slot 0, b:2
    // to slot 1, and the erase drops slot 2.
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    if (out != i) members[out] = std::move(members[i]);
    ++out;
  }
  members.erase(members.begin() + static_cast<std::ptrdiff_t>(out), members.end());
  o.members_ = std::move(members);
  return o;
}

void Object::set(std::string name, Value value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), name,
                             [](const Member& m, const std::string& n) { return m.first < n; });
  if (it != members_.end() && it->first == name) {
    it->second = std::move(value);
  } else {
    // lower_bound gave the first name not less than the new one, so inserting there keeps the
    // order. Later members shift, so pointers from find do not survive this.
    members_.emplace(it, std::move(name), std::move(value));
  }
}

const Value* Object::find(std::string_view name) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), name,
                             [](const Member& m, std::string_view n) { return m.first < n; });
  if (it != members_.end() && it->first == name) return &it->second;
  return nullptr;
}

Value* Object::find(std::string_view name) {
  return const_cast<Value*>(static_cast<const Object*>(this)->find(name));
}

bool Object::operator==(const Object& other) const {
  return members_ == other.members_;
}

std::string_view kindName(Value::Kind kind) {
  const std::string_view words = kindWithArticle(kind);
  return words.substr(words.find(' ') + 1);  // "null" has no space: npos + 1 is 0
}

std::string_view kindWithArticle(Value::Kind kind) {
  switch (kind) {
    case Value::Kind::kNull:
      return "null";
    case Value::Kind::kBool:
      return "a boolean";
    case Value::Kind::kNumber:
      return "a number";
    case Value::Kind::kString:
      return "a string";
    case Value::Kind::kArray:
      return "an array";
    case Value::Kind::kObject:
      return "an object";
  }
  return "a value";
}

}  // namespace tolvane::json
