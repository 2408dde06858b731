/*
 * Decodes request bodies and compresses answers, both through zlib. bodyCodingOf turns the header
 * into a coding, with which a BodyReader is built; it takes the body piece by piece through feed
 * and keeps the decoded bytes. A good result from feed doesn't mean that a compressed body is
 * complete, so finish has to be asked before the body is taken. On the answer side, offersGzip
 * reads what the client accepts and gzipped does the work in one call.
 */
#include "portal/body_coding.h"

#include <zlib.h>

#include "platform/base/text.h"

namespace tolvane::portal {
namespace {

// Whether a `;q=` weight in an Accept-Encoding item says "not acceptable".
bool weightZero(std::string_view params) {
  while (!params.empty()) {
    const auto semi = params.find(';');
    std::string_view p = trimSpacesAndTabs(params.substr(0, semi));
    params = semi == params.npos ? std::string_view() : params.substr(semi + 1);
    if (p.size() < 2 || asciiLower(p[0]) != 'q' || p[1] != '=') continue;
    p.remove_prefix(2);
    // Zero has no character but '0' and '.': "0.000" is a refusal, "0.5" is not.
    return p.find_first_not_of("0.") == std::string_view::npos;
  }
  return false;
}

}  // namespace

std::optional<BodyCoding> bodyCodingOf(std::string_view contentEncoding) {
  const std::string_view name = trimSpacesAndTabs(contentEncoding);
  if (name.empty() || equalsIgnoringAsciiCase(name, "identity")) return BodyCoding::kIdentity;
  if (equalsIgnoringAsciiCase(name, "gzip") || equalsIgnoringAsciiCase(name, "x-gzip"))
    return BodyCoding::kGzip;
  if (equalsIgnoringAsciiCase(name, "deflate")) return BodyCoding::kDeflate;
  return std::nullopt;
}

struct BodyReader::Inflater {
  z_stream z{};
  bool ended = false;
};

BodyReader::BodyReader(BodyCoding coding, std::size_t limit) : coding_(coding), limit_(limit) {
  if (coding_ == BodyCoding::kIdentity) return;
  inflater_ = std::make_unique<Inflater>();
  // 16 + 15: the gzip wrapper; 15: the zlib one, which is what HTTP calls deflate.
  if (inflateInit2(&inflater_->z, coding_ == BodyCoding::kGzip ? 16 + 15 : 15) != Z_OK) {
    // A null inflater marks failed set-up: feed and finish then report kBroken, and the destructor
    // skips inflateEnd.
    inflater_.reset();
  }
}

BodyReader::~BodyReader() {
  if (inflater_) inflateEnd(&inflater_->z);
}

BodyReader::Fed BodyReader::feed(std::string_view bytes) {
  if (coding_ == BodyCoding::kIdentity) {
    // Compares with the room left, which can't wrap because body_ never exceeds limit_. With limit
    // 10 and 7 bytes held, 4 more are refused.
    if (bytes.size() > limit_ - body_.size()) return Fed::kTooLarge;
    body_.append(bytes);
    return Fed::kOk;
  }
  if (!inflater_) return Fed::kBroken;
  z_stream& z = inflater_->z;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  // Decodes in steps of at most 16 KiB and checks each before appending, so a small body that
  // expands hugely stops near the limit.
  char out[16384];
  while (z.avail_in > 0) {
    if (inflater_->ended) return Fed::kBroken;  // bytes after the end of the stream
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = sizeof out;
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return Fed::kBroken;
    const std::size_t n = sizeof out - z.avail_out;
    if (n > limit_ - body_.size()) return Fed::kTooLarge;
    body_.append(out, n);
    if (rc == Z_STREAM_END) inflater_->ended = true;
    // No output and no progress: leave the loop rather than spin.
    if (rc == Z_BUF_ERROR && n == 0) break;
  }
  return Fed::kOk;
}

BodyReader::Fed BodyReader::finish() {
  if (coding_ == BodyCoding::kIdentity) return Fed::kOk;
  return inflater_ && inflater_->ended ? Fed::kOk : Fed::kBroken;
}

bool offersGzip(std::string_view acceptEncoding) {
  // Holds the verdict of "*", used just when gzip isn't named. "*, gzip;q=0" is thus a refusal,
  // whatever the order.
  bool any = false;
  while (!acceptEncoding.empty()) {
    const auto comma = acceptEncoding.find(',');
    const std::string_view item = acceptEncoding.substr(0, comma);
    acceptEncoding =
        comma == acceptEncoding.npos ? std::string_view() : acceptEncoding.substr(comma + 1);
    const auto semi = item.find(';');
    const std::string_view name = trimSpacesAndTabs(item.substr(0, semi));
    const bool refused = semi != item.npos && weightZero(item.substr(semi + 1));
    if (equalsIgnoringAsciiCase(name, "gzip") || equalsIgnoringAsciiCase(name, "x-gzip"))
      return !refused;
    if (name == "*") any = !refused;
  }
  return any;
}

// An empty result means failure, since even empty data gives a gzip header and trailer.
std::string gzipped(std::string_view data) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::string();
  }
  // deflateBound gives the worst-case size, so a single Z_FINISH call can write the whole stream.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace tolvane::portal
