#include "shell/root/startup_guard.h"

#ifdef _WIN32
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/os/os.h"
#endif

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

void guardAgainstFileManagerStart() {
#ifdef _WIN32
  const StartupCheck check{os::parentProcessName, std::cerr,
                           [] { std::this_thread::sleep_for(std::chrono::seconds(5)); }};
  if (refuseFileManagerStart(check)) std::exit(1);
#endif
}

}  // namespace tolvane::shell
