// Bodies as a server sends them with a Content-Encoding, for tests of the client's decoding.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvane::testing {

// `data` repeated `times` times, encoded as "gzip", "deflate" (the zlib format), "br" or
// "zstd". gzip and deflate stream the repeats, so a small body that inflates to gigabytes
// costs little to make; br and zstd build the whole input first. An unknown encoding
// throws.
std::string contentEncoded(std::string_view encoding, std::string_view data, std::size_t times = 1);

}  // namespace tolvane::testing
