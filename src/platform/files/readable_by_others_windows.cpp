#include "platform/files/files.h"

namespace tolvane::files {

// Access on Windows is the folder's ACL, not mode bits (which the library fakes as readable
// by all); the profile folder is private to its user already.
bool readableByOthers(const std::string&) {
  return false;
}

}  // namespace tolvane::files
