// Decodes a body sent with a Content-Encoding, piece by piece as it arrives, and tells at
// the end whether every coding reached the end of its stream: a compressed answer cut
// short must fail like any other cut answer, not pass as a shorter body.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace tolvane::http {

// Receives decoded bytes; an error stops the decoding (the body limit, for one).
using DecodedSink = std::function<Status(std::string_view)>;

class ContentDecoder {
 public:
  // For the Content-Encoding values of one answer, in the order the server applied them
  // ("gzip" or "x-gzip", "deflate", and where the build has their libraries "br" and "zstd":
  // Debian's Windows builds carry zlib alone; "identity" and "none" change nothing).
  // An unknown coding, or more than five, is an error.
  static Result<ContentDecoder> forEncodings(const std::vector<std::string>& fieldValues);

  ContentDecoder(ContentDecoder&&) noexcept;
  ContentDecoder& operator=(ContentDecoder&&) noexcept;
  ~ContentDecoder();

  Status feed(std::string_view bytes, const DecodedSink& sink);
  // After the last byte: an error when a stream stopped before its end (transient, as a
  // cut answer is). A body with no bytes at all is fine.
  Status finish(const DecodedSink& sink);

  class Stage;

 private:
  ContentDecoder() = default;
  Status pass(std::size_t stage, std::string_view bytes, const DecodedSink& sink);

  std::vector<std::unique_ptr<Stage>> stages_;  // the last applied coding first
  bool fed_ = false;
};

}  // namespace tolvane::http
