#include "shell/root/startup_guard.h"

namespace tolvane::shell {

// A program started from a file manager here gets a terminal, or output nobody reads but
// nobody expects to: nothing to guard against.
void guardAgainstFileManagerStart() {}

}  // namespace tolvane::shell
