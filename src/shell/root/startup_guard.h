#pragma once

namespace tolvane::shell {

// On Windows, refuses to run when started from the file manager: explains that this is a
// console program, waits 5 seconds and exits with status 1. Does nothing elsewhere.
void guardAgainstFileManagerStart();

}  // namespace tolvane::shell
