#include "shell/runtime/object_members.h"

namespace tolvane::shell {

void ObjectMembers::clear() {
  members_.clear();
  scratch_.clear();
  likeLast_ = true;
}

const std::vector<ObjectMember>& ObjectMembers::readAll(std::size_t pos) {
  clear();
  pos = json::skipSpace(body_, pos + 1);
  if (body_[pos] == '}') {
    end_ = pos + 1;
    return members_;
  }
  for (;;) {
    const std::size_t value = read(pos);
    // Strings, the usual values, skipped without the general dispatch.
    pos = body_[value] == '"' ? json::skipString(body_, value) : json::skipValue(body_, value);
    pos = json::skipSpace(body_, pos);
    if (body_[pos] == '}') {
      end_ = pos + 1;
      return members_;
    }
    pos = json::skipSpace(body_, pos + 1);
  }
}

bool ObjectMembers::sameNamesAsLast() {
  // read() compared each name with the previous object's as it went.
  if (likeLast_ && members_.size() == lastNames_.size()) return !members_.empty();
  lastNames_.clear();
  for (const ObjectMember& m : members_) {
    if (!m.plain) {
      lastNames_.clear();
      break;
    }
    lastNames_.push_back(name(m));
  }
  return false;
}

}  // namespace tolvane::shell
