/*
 * Passes ownership of one block of pages between objects and gives it back once: data_ and size_
 * change together, and a null data_ means that nothing is owned.
 */
#include "platform/os/page_memory.h"

#include <utility>

namespace tolvane::os {

void PageBlock::release() {
  if (data_ != nullptr) giveBack(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

PageBlock::~PageBlock() {
  release();
}

PageBlock::PageBlock(PageBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
  // Without this test, self-assignment would release the pages and keep nothing.
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

}  // namespace tolvane::os
