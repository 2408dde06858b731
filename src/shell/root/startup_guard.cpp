#include "shell/root/startup_guard.h"

namespace tolvane::shell {

bool refuseFileManagerStart(const StartupCheck& check) {
  const auto parent = check.parentName();
  if (!parent.ok() || parent.value() != "explorer.exe") return false;
  // A double-click leaves no console to read the output in; say so before it closes.
  check.err << "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n";
  check.err.flush();
  check.pause();
  return true;
}

}  // namespace tolvane::shell
