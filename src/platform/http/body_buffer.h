// Collects a response body in memory without ever holding it twice.
//
// A body of announced length is read straight into a string of that size. Otherwise the
// bytes go into blocks that grow with the body up to a few MiB; `take` moves them into one
// string, giving each block back to the system as soon as it is copied, so the peak stays
// within one block of the body's size rather than the twice (or more) that growing one
// string by doubling costs. Running out of memory, or
// passing the limit, is an error value, never an exception.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/os/page_memory.h"

namespace tolvane::http {

class BodyBuffer {
 public:
  explicit BodyBuffer(std::uint64_t limit) : limit_(limit) {}

  // The length the server announced, before the first byte arrives.
  Status expect(std::uint64_t length);
  Status append(std::string_view bytes);
  std::uint64_t size() const { return size_; }
  // The whole body; the buffer is empty afterwards.
  Result<std::string> take();

 private:
  struct Block {
    os::PageBlock pages;
    std::size_t used = 0;
  };

  Error tooLarge() const;
  Error outOfMemory(std::uint64_t wanted) const;

  std::uint64_t limit_;
  std::uint64_t size_ = 0;
  std::optional<std::string> exact_;  // when the length was announced
  std::size_t prefaulted_ = 0;        // bytes of exact_ made resident ahead of use
  std::vector<Block> blocks_;
};

}  // namespace tolvane::http
