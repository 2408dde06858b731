/*
 * Implements the JSON value tree. An object is a vector of members sorted by name without
 * duplicates, which gives binary search for lookups and lets equality compare members place by
 * place. Copying, destroying and comparing values keep their pending work in a vector instead of
 * recursing, so nesting depth costs heap memory and not thread stack. Code that fills members_
 * directly must keep the sorted order.
 */
#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/json/json.h"

namespace tolvane::json {

Object::Object(std::initializer_list<Member> members)
    : Object(fromDocumentOrder(std::vector<Member>(members))) {}

// Sorting must be stable, since document order among equal names decides which one wins. For b:1,
// a:2, b:3 the sort gives a:2, b:1, b:3; a:2 stays at 0, b:1 is skipped because its successor has
// the same name, b:3 moves to 1, and the tail from 2 is erased.
Object Object::fromDocumentOrder(std::vector<Member> members) {
  Object o;
  const auto byName = [](const Member& a, const Member& b) { return a.first < b.first; };
  if (!std::is_sorted(members.begin(), members.end(), byName)) {
    std::stable_sort(members.begin(), members.end(), byName);
  }
  // Equal names now stand together in document order: keep the last of each run.
  std::size_t out = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
    // Moving only when the places differ avoids moving a member onto itself. Writes go to places
    // before i, so the name at i + 1 is still intact when it is compared.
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
    // The lower bound is the first name not less than the new one, so inserting there keeps the
    // order. An insertion can shift or reallocate the members, which invalidates pointers obtained
    // from find.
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

// Both sides are sorted by name, so objects written with their members in a different order
// compare equal.
bool Object::operator==(const Object& other) const {
  return members_ == other.members_;
}

namespace {

bool holdsContainer(const Array& values) {
  return std::any_of(values.begin(), values.end(),
                     [](const Value& v) { return v.isArray() || v.isObject(); });
}

bool holdsContainer(const Object& o) {
  return std::any_of(o.begin(), o.end(),
                     [](const Member& m) { return m.second.isArray() || m.second.isObject(); });
}

}  // namespace

Value::Value(const Value& other) {
  // Scalars are copied directly, without allocating the work list.
  if (!other.isArray() && !other.isObject()) {
    v_ = other.v_;
    return;
  }
  // Each container is made at its final place, sized once, so that the places its
  // children are copied into stay put.
  std::vector<std::pair<const Value*, Value*>> pending{{&other, this}};
  while (!pending.empty()) {
    const auto [from, to] = pending.back();
    pending.pop_back();
    if (from->isArray()) {
      const Array& source = from->array();
      Array& copy = to->v_.emplace<Array>(source.size());
      for (std::size_t i = 0; i < source.size(); ++i) pending.emplace_back(&source[i], &copy[i]);
    } else if (from->isObject()) {
      const std::vector<Member>& source = from->object().members_;
      std::vector<Member>& copy = to->v_.emplace<Object>().members_;
      copy.reserve(source.size());
      // Members get null placeholders first, and their addresses are taken only once all of them
      // exist. Source order is already sorted, so no sort is needed.
      for (const Member& m : source) copy.emplace_back(m.first, Value());
      for (std::size_t i = 0; i < source.size(); ++i) {
        pending.emplace_back(&source[i].second, &copy[i].second);
      }
    } else {
      to->v_ = from->v_;
    }
  }
}

Value& Value::operator=(const Value& other) {
  // The copy is complete before the old content is replaced, so other may be a value inside this
  // one.
  if (this != &other) *this = Value(other);
  return *this;
}

// Leaves the value an empty container of the same kind; a scalar adds nothing.
void Value::moveChildrenTo(std::vector<Value>& into) {
  if (isArray()) {
    Array& a = array();
    into.insert(into.end(), std::make_move_iterator(a.begin()), std::make_move_iterator(a.end()));
    a.clear();
  } else if (isObject()) {
    std::vector<Member>& members = object().members_;
    for (Member& m : members) into.push_back(std::move(m.second));
    members.clear();
  }
}

// Scalars, empty containers and containers of scalars return at once and allocate nothing.
Value::~Value() {
  // Children that hold containers are taken out before they die, so that each value
  // destroyed holds only scalars and no destructor reaches deeper than one level.
  if (isArray() ? !holdsContainer(array()) : !isObject() || !holdsContainer(object())) return;
  std::vector<Value> pending;
  moveChildrenTo(pending);
  while (!pending.empty()) {
    // Taken out before the pop destroys its slot, and held locally because the next call may
    // reallocate pending. By the end of the pass v is empty or a scalar, so its own destructor
    // returns early.
    Value v = std::move(pending.back());
    pending.pop_back();
    v.moveChildrenTo(pending);
  }
}

bool Value::operator==(const Value& other) const {
  std::vector<std::pair<const Value*, const Value*>> pending;
  const Value* a = this;
  const Value* b = &other;
  for (;;) {
    if (a->kind() != b->kind()) return false;
    if (a->isArray()) {
      const Array& x = a->array();
      const Array& y = b->array();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) pending.emplace_back(&x[i], &y[i]);
    } else if (a->isObject()) {
      const std::vector<Member>& x = a->object().members_;
      const std::vector<Member>& y = b->object().members_;
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        // Comparing names by place is enough because both lists are sorted and free of duplicates.
        if (x[i].first != y[i].first) return false;
        pending.emplace_back(&x[i].second, &y[i].second);
      }
    } else if (a->v_ != b->v_) {
      return false;
    }
    if (pending.empty()) return true;
    std::tie(a, b) = pending.back();
    pending.pop_back();
  }
}

std::string_view kindName(Value::Kind kind) {
  const std::string_view words = kindWithArticle(kind);
  // "an array" has its space at 2, so the result starts at 3 and reads "array".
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
  // Reached only by a number outside the enumerators; kindName then gives "value".
  return "a value";
}

}  // namespace tolvane::json
