#include <unistd.h>

#include <new>

#include "platform/os/os.h"
#include "shell/root/root.h"

int main(int argc, char** argv) {
  tolvane::os::openMissingStandardDescriptors();
  try {
    return tolvane::shell::Execute(argc, argv);
  } catch (const std::bad_alloc&) {
    // Memory ran out where no error value could be made: end like any other failure,
    // not with an abort. Written without allocating.
    static constexpr char kMessage[] = "Error: out of memory\n";
    (void)!::write(2, kMessage, sizeof kMessage - 1);
    return 1;
  }
}
