#include "shell/output/object_members.h"

#include "platform/json/scan.h"

namespace tolvane::shell {

void ObjectMembers::clear() {
  members_.clear();
  scratch_.clear();
}

std::size_t ObjectMembers::read(std::size_t pos) {
  bool plain = false;
  const std::size_t nameEnd = json::skipStringPlain(body_, pos, plain);
  ObjectMember m{pos + 1, static_cast<uint32_t>(nameEnd - pos - 2), plain, 0};
  if (!plain) {
    m.nameStart = scratch_.size();
    json::decodeString(body_, pos, scratch_);
    m.nameLength = static_cast<uint32_t>(scratch_.size() - m.nameStart);
  }
  m.value = json::skipSpace(body_, json::skipSpace(body_, nameEnd) + 1);
  members_.push_back(m);
  return m.value;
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
