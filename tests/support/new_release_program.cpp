// The program the update end-to-end tests publish as a new release.
#include <cstdio>

int main() {
  std::puts("new program");
  return 0;
}
