#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "platform/base/result.h"

namespace tolvane::shell {

// What the guard asks of the system; tests stand in a parent of their choosing.
struct StartupCheck {
  std::function<Result<std::string>()> parentName;  // the parent's executable file name
  std::ostream& err;
  std::function<void()> pause;  // keeps the message on screen before the window closes
};

// True when the parent is exactly "explorer.exe" (a double-click in the file manager): the
// explanation has then been written to `err` and the pause taken, and the run must end
// with status 1. A parent that cannot be found lets the program run.
bool refuseFileManagerStart(const StartupCheck& check);

// On Windows, refuses to run when started from the file manager: explains that this is a
// console program, waits 5 seconds and exits with status 1. Does nothing elsewhere.
void guardAgainstFileManagerStart();

}  // namespace tolvane::shell
