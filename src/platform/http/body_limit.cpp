/*
 * Turns the text of the body limit setting into a number of bytes.
 */
#include "platform/http/body_limit.h"

#include <charconv>
#include <string>
#include <system_error>

#include "platform/base/quote.h"

namespace tolvane::http {

Result<std::uint64_t> maxBodyBytesSetting(const std::optional<std::string>& text) {
  if (!text || text->empty()) return kDefaultMaxBodyBytes;
  const std::string_view value(*text);
  std::uint64_t bytes = 0;
  const auto [rest, err] = std::from_chars(value.data(), value.data() + value.size(), bytes);
  // "64k" parses as 64 but leaves rest at the k, 2^64 gives result_out_of_range, and a sign or
  // leading space fails at once.
  if (err != std::errc() || rest != value.data() + value.size() || bytes == 0) {
    return Error::plain(std::string(kMaxBodyBytesVariable) + "=" + quote(value) +
                        " is not a positive whole number of bytes");
  }
  return bytes;
}

}  // namespace tolvane::http
