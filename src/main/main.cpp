#include <iostream>

#include "shell/version/version.h"

int main() {
  std::cout << "tolvane-cli " << tolvane::shell::kVersion << "\n";
  return 0;
}
