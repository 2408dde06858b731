#include <string>
#include <vector>

#include "platform/os/os.h"
#include "shell/root/root.h"

int main(int argc, char** argv) {
  tolvane::os::setUpStandardStreams();
  // UTF-8 arguments on every system (on Windows argv is in the ANSI code page).
  std::vector<std::string> args = tolvane::os::commandLine(argc, argv);
  std::vector<char*> pointers;
  for (auto& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return tolvane::shell::Execute(static_cast<int>(args.size()), pointers.data());
}
