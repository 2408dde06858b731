#include "shell/root/root.h"

int main(int argc, char** argv) {
  return tolvane::shell::Execute(argc, argv);
}
