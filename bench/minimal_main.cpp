// The floor for start-up time: prints one line and exits. Built twice, once plain and once
// forced to load the same shared libraries as tolvane-cli, so that the loader's share of the
// program's start-up can be told apart from the program's own.
#include <iostream>

int main() {
  std::cout << "tolvane-cli minimal\n";
  return 0;
}
