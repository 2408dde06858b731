#include <sys/mman.h>

#include "platform/os/page_memory.h"

namespace tolvane::os {

PageBlock PageBlock::allocate(std::size_t bytes) {
  if (bytes == 0) return {};
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return {};
  return PageBlock(static_cast<char*>(p), bytes);
}

void PageBlock::giveBack(char* data, std::size_t size) {
  ::munmap(data, size);
}

}  // namespace tolvane::os
