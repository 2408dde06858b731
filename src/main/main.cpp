#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "shell/root/root.h"

int main(int argc, char** argv) {
  tolvane::os::openMissingStandardDescriptors();
  tolvane::os::setUpStandardStreams();
  try {
    // UTF-8 arguments on every system (on Windows argv is in the ANSI code page).
    std::vector<std::string> args = tolvane::os::commandLine(argc, argv);
    std::vector<char*> pointers;
    for (auto& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    return tolvane::shell::Execute(static_cast<int>(args.size()), pointers.data());
  } catch (const std::bad_alloc&) {
    // Memory ran out where no error value could be made: end like any other failure,
    // not with an abort. Written without allocating.
    static constexpr char kMessage[] = "Error: out of memory\n";
    (void)!::write(2, kMessage, sizeof kMessage - 1);
    return 1;
  }
}
