#include "platform/http/body_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace tolvane::http {
namespace {

// Blocks start small for the many short answers and stop growing at a size that is a
// small part of any large body: while `take` copies, that one block is the overhead.
constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
constexpr std::size_t kLargestBlock = std::size_t{8} << 20;
// How far ahead of the received bytes the pages of an announced body are made resident.
constexpr std::size_t kPrefaultAhead = std::size_t{4} << 20;

}  // namespace

Error BodyBuffer::tooLarge() const {
  return Error::plain("response body exceeds the limit of " + std::to_string(limit_) + " bytes");
}

Error BodyBuffer::outOfMemory(std::uint64_t wanted) const {
  return Error::plain("not enough memory for a response body of " + std::to_string(wanted) +
                      " bytes");
}

Status BodyBuffer::expect(std::uint64_t length) {
  if (length > limit_) return tooLarge();
  if (size_ != 0 || exact_) return Status::success();
  try {
    exact_.emplace();
    prefaulted_ = 0;
    exact_->reserve(static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    exact_.reset();
    return outOfMemory(length);
  } catch (const std::length_error&) {
    exact_.reset();
    return outOfMemory(length);
  }
  return Status::success();
}

Status BodyBuffer::append(std::string_view bytes) {
  if (bytes.size() > limit_ - size_) return tooLarge();
  try {
    if (exact_ && exact_->size() + bytes.size() <= exact_->capacity()) {
      if (exact_->size() + bytes.size() > prefaulted_) {
        // A few MiB ahead of the bytes, never the whole announced length at once: a server
        // that announces much and sends little costs at most those few MiB more.
        const std::size_t upTo =
            std::min(exact_->capacity(), exact_->size() + bytes.size() + kPrefaultAhead);
        os::prefault(exact_->data() + prefaulted_, upTo - prefaulted_);
        prefaulted_ = upTo;
      }
      exact_->append(bytes);
      size_ += bytes.size();
      return Status::success();
    }
    if (exact_) {
      // More than announced (libcurl stops at the announced length, so only a caller
      // that announced a wrong one gets here): go on in blocks.
      if (!exact_->empty()) {
        Block first{os::PageBlock::allocate(exact_->size()), exact_->size()};
        if (first.pages.data() == nullptr) throw std::bad_alloc();
        std::memcpy(first.pages.data(), exact_->data(), exact_->size());
        blocks_.push_back(std::move(first));
      }
      exact_.reset();
    }
    while (!bytes.empty()) {
      if (blocks_.empty() || blocks_.back().used == blocks_.back().pages.size()) {
        const std::size_t grown = blocks_.empty()
                                      ? kFirstBlock
                                      : std::min(blocks_.back().pages.size() * 2, kLargestBlock);
        Block next{os::PageBlock::allocate(grown), 0};
        if (next.pages.data() == nullptr) throw std::bad_alloc();
        blocks_.push_back(std::move(next));
      }
      Block& b = blocks_.back();
      const std::size_t n = std::min(bytes.size(), b.pages.size() - b.used);
      std::memcpy(b.pages.data() + b.used, bytes.data(), n);
      b.used += n;
      size_ += n;
      bytes.remove_prefix(n);
    }
  } catch (const std::bad_alloc&) {
    return outOfMemory(size_ + bytes.size());
  }
  return Status::success();
}

Result<std::string> BodyBuffer::take() {
  std::string body;
  try {
    if (exact_) {
      body = std::move(*exact_);
    } else {
      body.reserve(static_cast<std::size_t>(size_));
      for (Block& b : blocks_) {
        body.append(b.pages.data(), b.used);
        b.pages = os::PageBlock();
      }
    }
  } catch (const std::bad_alloc&) {
    return outOfMemory(size_);
  } catch (const std::length_error&) {
    return outOfMemory(size_);
  }
  exact_.reset();
  prefaulted_ = 0;
  blocks_.clear();
  size_ = 0;
  return body;
}

}  // namespace tolvane::http
