#include <sys/mman.h>
#include <unistd.h>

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

void prefault(char* data, std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
  // Whole pages only; an older kernel refuses the advice, which changes nothing. Large pages
  // were tried instead and left out: their direct compaction made some runs far slower.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t last = (start + bytes) & ~(page - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace tolvane::os
