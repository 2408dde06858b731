// Visiting a value and everything inside it in document order, with a stack of open
// containers rather than recursion: nesting as deep as the reader accepts needs no deep
// thread stack.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/json/json.h"

namespace tolvane::json {

// `visit` is told, in order:
//   enter(v): a value starts; true to walk into its children (a container), false when it
//     was taken whole (a scalar, or a container the visitor wrote entire);
//   child(container, i, depth): child i of an entered container comes next; depth is the
//     number of containers open around the child;
//   leave(container, depth): the entered container ends, depth containers around it.
template <typename Visitor>
void walk(const Value& root, Visitor& visit) {
  struct Open {
    const Value* v;
    std::size_t next;  // the child visited next
  };
  std::vector<Open> open;
  const Value* v = &root;
  for (;;) {
    if (visit.enter(*v)) open.push_back({v, 0});
    v = nullptr;
    while (v == nullptr && !open.empty()) {
      Open& o = open.back();
      const std::size_t depth = open.size();
      const bool object = o.v->isObject();
      const std::size_t size = object ? o.v->object().size() : o.v->array().size();
      if (o.next == size) {
        visit.leave(*o.v, depth - 1);
        open.pop_back();
        continue;
      }
      visit.child(*o.v, o.next, depth);
      v = object ? &o.v->object().members()[o.next].second : &o.v->array()[o.next];
      ++o.next;
    }
    if (v == nullptr) return;
  }
}

}  // namespace tolvane::json
