// Memory taken straight from the system and given straight back: releasing a block lowers
// the resident size at once, whatever the allocator would keep cached for later.
#pragma once

#include <cstddef>

namespace tolvane::os {

class PageBlock {
 public:
  PageBlock() = default;
  // `bytes` of writable memory, or an empty block (data() == nullptr) when the system has
  // none to give.
  static PageBlock allocate(std::size_t bytes);
  ~PageBlock();
  PageBlock(PageBlock&& other) noexcept;
  PageBlock& operator=(PageBlock&& other) noexcept;
  PageBlock(const PageBlock&) = delete;
  PageBlock& operator=(const PageBlock&) = delete;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  PageBlock(char* data, std::size_t size) : data_(data), size_(size) {}
  // The platform's own: returns the pages of a block from allocate to the system.
  static void giveBack(char* data, std::size_t size);
  void release();
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Makes the pages of a fresh allocation that is about to be filled resident in one step,
// where the system offers that: a body of many megabytes then costs one call instead of a
// page fault per 4 KiB. Only a hint; does nothing elsewhere.
void prefault(char* data, std::size_t bytes);

}  // namespace tolvane::os
