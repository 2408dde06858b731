#include <sys/mman.h>

#include <cstdint>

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

void adviseLargePages(char* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  // Only whole large pages inside the block can be advised.
  constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t last = (start + bytes) & ~(kLarge - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace tolvane::os
