/*
 * Collects an object's members by walking its text from the opening brace to the closing one, and
 * compares their names with those kept from the last comparison.
 */
#include "shell/output/object_members.h"

namespace tolvane::shell {

void ObjectMembers::clear() {
  members_.clear();
  scratch_.clear();
}

const std::vector<ObjectMember>& ObjectMembers::readAll(std::size_t pos) {
  clear();
  pos = json::skipSpace(body_, pos + 1);
  if (body_[pos] == '}') return members_;
  for (;;) {
    pos = json::skipSpace(body_, json::skipValue(body_, read(pos)));
    if (body_[pos] == '}') return members_;
    pos = json::skipSpace(body_, pos + 1);
  }
}

bool ObjectMembers::sameNamesAsLast() {
  bool same = members_.size() == lastNames_.size();
  bool allPlain = true;
  for (std::size_t i = 0; i < members_.size(); ++i) {
    // One name that is not plain ends the match and leaves lastNames_ empty, so the next non-empty
    // object cannot match either.
    allPlain = allPlain && members_[i].plain;
    same = same && allPlain && name(members_[i]) == lastNames_[i];
  }
  if (!same) {
    lastNames_.clear();
    if (allPlain) {
      for (const ObjectMember& m : members_) lastNames_.push_back(name(m));
    }
  }
  return same && !members_.empty();
}

}  // namespace tolvane::shell
