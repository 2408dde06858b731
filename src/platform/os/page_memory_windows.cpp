#include <windows.h>

#include "platform/os/page_memory.h"

namespace tolvane::os {

PageBlock PageBlock::allocate(std::size_t bytes) {
  if (bytes == 0) return {};
  void* p = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr) return {};
  return PageBlock(static_cast<char*>(p), bytes);
}

void PageBlock::giveBack(char* data, std::size_t) {
  ::VirtualFree(data, 0, MEM_RELEASE);
}

void prefault(char*, std::size_t) {
  // Committed pages fault in on first use; nothing cheaper is worth a call here.
}

}  // namespace tolvane::os
