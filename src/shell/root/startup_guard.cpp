#include "shell/root/startup_guard.h"

#ifdef _WIN32
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/os/os.h"
#endif

namespace tolvane::shell {

void guardAgainstFileManagerStart() {
#ifdef _WIN32
  // A double-click leaves no console to read the output in; say so before it closes.
  const auto parent = os::parentProcessName();
  if (parent.ok() && parent.value() == "explorer.exe") {
    std::cerr
        << "This is a command line tool.\n\nYou need to open cmd.exe and run it from there.\n";
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::exit(1);
  }
#endif
}

}  // namespace tolvane::shell
