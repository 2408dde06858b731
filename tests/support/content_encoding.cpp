/*
 * Compresses a repeated piece of text and returns the encoded bytes as a string. The encoding's
 * name picks the path: the two zlib formats share one streaming encoder that is fed the same piece
 * again and again, while brotli and zstd get the joined repeats in a single call.
 */
#include "tests/support/content_encoding.h"

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace tolvane::testing {
namespace {

std::string zlibStream(std::string_view data, std::size_t times, int windowBits) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string out;
  char chunk[1 << 16];
  for (std::size_t i = 0; i < times; ++i) {
    // Only the last repeat ends the stream: with times = 3 the flushes are none, none, finish.
    const int flush = i + 1 == times ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    // A completely filled chunk means deflate may hold more output, so it is called again until
    // room is left over.
    do {
      z.next_out = reinterpret_cast<Bytef*>(chunk);
      z.avail_out = sizeof chunk;
      deflate(&z, flush);
      out.append(chunk, sizeof chunk - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

std::string repeated(std::string_view data, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += data;
  return all;
}

}  // namespace

std::string contentEncoded(std::string_view encoding, std::string_view data, std::size_t times) {
  // 15 is the largest window, with a zlib wrapper; adding 16 asks zlib for a gzip wrapper instead.
  if (encoding == "gzip") return zlibStream(data, times, 15 + 16);
  if (encoding == "deflate") return zlibStream(data, times, 15);
  const std::string all = repeated(data, times);
  if (encoding == "br") {
    std::string out(BrotliEncoderMaxCompressedSize(all.size()), '\0');
    // Goes in as the room available and comes back as the bytes written, hence the resize below.
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                               all.size(), reinterpret_cast<const uint8_t*>(all.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
      throw std::runtime_error("brotli failed");
    }
    out.resize(size);
    return out;
  }
  if (encoding == "zstd") {
    std::string out(ZSTD_compressBound(all.size()), '\0');
    const std::size_t size = ZSTD_compress(out.data(), out.size(), all.data(), all.size(), 3);
    if (ZSTD_isError(size)) throw std::runtime_error("zstd failed");
    out.resize(size);
    return out;
  }
  throw std::invalid_argument("unknown content encoding " + std::string(encoding));
}

}  // namespace tolvane::testing
