// Bodies through their Content-Encoding: request bodies decoded with a bound on what they
// decode to, answers compressed when the client offers gzip.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::portal {

enum class BodyCoding { kIdentity, kGzip, kDeflate };

// The coding a Content-Encoding value names, or nothing for one the portal does not read
// (brotli among them: a brotli stream may ask for a 16 MiB window on every connection).
std::optional<BodyCoding> bodyCodingOf(std::string_view contentEncoding);

// A request body as it arrives, decoded and counted: it never holds more than `limit`.
class BodyReader {
 public:
  enum class Fed { kOk, kTooLarge, kBroken };
  BodyReader(BodyCoding coding, std::size_t limit);
  ~BodyReader();
  BodyReader(const BodyReader&) = delete;
  BodyReader& operator=(const BodyReader&) = delete;

  Fed feed(std::string_view bytes);
  // After the last bytes: a compressed stream that stopped short is broken.
  Fed finish();
  std::string take() { return std::move(body_); }
  std::size_t size() const { return body_.size(); }

 private:
  struct Inflater;
  BodyCoding coding_;
  std::size_t limit_;
  std::string body_;
  std::unique_ptr<Inflater> inflater_;
};

// Whether an Accept-Encoding value lets the answer be gzip-compressed.
bool offersGzip(std::string_view acceptEncoding);

// `data` in the gzip format.
std::string gzipped(std::string_view data);

}  // namespace tolvane::portal
