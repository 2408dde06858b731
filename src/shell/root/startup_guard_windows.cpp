#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/os/os.h"
#include "shell/root/startup_guard.h"

namespace tolvane::shell {

void guardAgainstFileManagerStart() {
  const StartupCheck check{os::parentProcessName, std::cerr,
                           [] { std::this_thread::sleep_for(std::chrono::seconds(5)); }};
  if (refuseFileManagerStart(check)) std::exit(1);
}

}  // namespace tolvane::shell
