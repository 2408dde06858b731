/*
 * Undoes the content codings of an answer while its bytes arrive. `forEncodings` turns the header
 * values into a chain of stages, outermost coding first; `feed` pushes a piece into the first
 * stage, and `pass` hands what each stage decodes to the next one and at last to the caller's
 * sink. `finish` must follow the last piece, since only there can a cut stream be told from a
 * whole one. Bytes reach the sink before a checksum at the stream's end is read, so what it
 * received counts only once `finish` succeeds.
 */
#include "platform/http/content_decoding.h"

#include <zlib.h>

#ifdef TOLVANE_DECODES_BR_ZSTD
#include <brotli/decode.h>
#include <zstd.h>
#endif

#include <cstdint>
#include <new>
#include <string>

#include "platform/base/text.h"

namespace tolvane::http {

// One coding's decoder. For one piece `decode` may call the sink several times or not at all, and
// it returns the sink's error unchanged; a failed allocation leaves as std::bad_alloc, which
// ContentDecoder turns into an Error.
class ContentDecoder::Stage {
 public:
  explicit Stage(std::string name) : name_(std::move(name)), out_(kOutput, '\0') {}
  virtual ~Stage() = default;
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  virtual Status decode(std::string_view in, const DecodedSink& sink) = 0;
  // After the last input: whether the stream reached its end.
  virtual Status finish(const DecodedSink& sink) = 0;

 protected:
  static constexpr std::size_t kOutput = std::size_t{64} << 10;

  Error damaged() const {
    return Error::plain("the answer's " + name_ + " compression is damaged");
  }
  Error cut() const {
    return Error::transientFailure("the answer was cut off: its " + name_ +
                                   " compression ends early");
  }
  char* out() { return out_.data(); }

 private:
  std::string name_;
  // Views given to the sink point in here and the next turn overwrites them, so a sink must copy
  // what it keeps. Each stage needs its own buffer: it is still inside its loop while later stages
  // decode its output.
  std::string out_;
};

namespace {

constexpr std::size_t kMostCodings = 5;  // libcurl's limit, against a stack of decoders

// gzip (one member after another, as the format allows) and deflate (the zlib format, or
// raw deflate from servers that leave the zlib header out).
class ZlibStage final : public ContentDecoder::Stage {
 public:
  ZlibStage(std::string name, bool gzip) : Stage(std::move(name)), gzip_(gzip) {}
  ~ZlibStage() override {
    if (initialised_) inflateEnd(&z_);
  }

  Status decode(std::string_view in, const DecodedSink& sink) override {
    if (!initialised_) {
      if (gzip_) return start(31, in, sink);
      // The zlib header is two bytes; which form this is shows only once both are here.
      head_.append(in);
      if (head_.size() < 2) return Status::success();
      const auto b0 = static_cast<unsigned char>(head_[0]);
      const auto b1 = static_cast<unsigned char>(head_[1]);
      // A zlib header has method 8 in the low four bits and, read as a big-endian number, is a
      // multiple of 31: 0x78 0x9c is 30876 = 31 * 996, giving window bits 15. A first byte of 0x4b
      // has 11 there, so -15 selects raw deflate.
      const bool zlibHeader = (b0 & 0x0f) == Z_DEFLATED && (b0 * 256 + b1) % 31 == 0;
      const std::string first = std::move(head_);
      return start(zlibHeader ? 15 : -15, first, sink);
    }
    return inflateAll(in, sink);
  }

  Status finish(const DecodedSink& sink) override {
    // A byte still held means the whole input was one byte, too short for a zlib header. Read as
    // raw deflate, 0x78 alone leaves inflate waiting for more, and the check below reports a cut.
    if (!head_.empty()) {
      const std::string rest = std::move(head_);
      if (Status st = start(-15, rest, sink); !st) return st;
    }
    if (initialised_ && !ended_) return cut();
    return Status::success();
  }

 private:
  Status start(int windowBits, std::string_view in, const DecodedSink& sink) {
    if (inflateInit2(&z_, windowBits) != Z_OK) throw std::bad_alloc();
    initialised_ = true;
    return inflateAll(in, sink);
  }

  Status inflateAll(std::string_view in, const DecodedSink& sink) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z_.avail_in = static_cast<uInt>(in.size());
    while (z_.avail_in > 0) {
      if (ended_) {
        if (!gzip_) return damaged();  // bytes after the end of a zlib stream
        // Another gzip member may follow. The reset waits for a further byte, so input that stops
        // right at a member's end keeps `ended_` true and passes `finish`.
        if (inflateReset(&z_) != Z_OK) return damaged();
        ended_ = false;
      }
      int rc = Z_OK;
      do {
        z_.next_out = reinterpret_cast<Bytef*>(out());
        z_.avail_out = static_cast<uInt>(kOutput);
        rc = inflate(&z_, Z_NO_FLUSH);
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        // Z_BUF_ERROR only means no progress: when a piece's last byte exactly fills the buffer,
        // the extra turn finds nothing to do.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return damaged();
        const std::size_t made = kOutput - z_.avail_out;
        if (made > 0) {
          if (Status st = sink(std::string_view(out(), made)); !st) return st;
        }
      } while (rc == Z_OK && (z_.avail_in > 0 || z_.avail_out == 0));
      if (rc == Z_STREAM_END) ended_ = true;
      // With input left, no progress would keep the outer loop turning for ever.
      if (rc == Z_BUF_ERROR && z_.avail_in > 0) return damaged();
    }
    return Status::success();
  }

  bool gzip_;
  bool initialised_ = false;
  bool ended_ = false;  // the current member or stream is complete
  std::string head_;
  // zlib's state points back at this struct, so it must stay at one address; the unique_ptr
  // holding the stage ensures that when a ContentDecoder is moved.
  z_stream z_{};
};

#ifdef TOLVANE_DECODES_BR_ZSTD
class BrotliStage final : public ContentDecoder::Stage {
 public:
  BrotliStage() : Stage("br"), state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {
    if (state_ == nullptr) throw std::bad_alloc();
  }
  ~BrotliStage() override { BrotliDecoderDestroyInstance(state_); }

  Status decode(std::string_view in, const DecodedSink& sink) override {
    if (in.empty()) return Status::success();
    if (ended_) return damaged();
    started_ = true;
    auto next = reinterpret_cast<const std::uint8_t*>(in.data());
    std::size_t left = in.size();
    for (;;) {
      // The decoder advances `to` and `room`, so both start afresh each turn, while `next` and
      // `left` carry over. Only a result asking for more output room goes round again.
      auto* to = reinterpret_cast<std::uint8_t*>(out());
      std::size_t room = kOutput;
      const BrotliDecoderResult rc =
          BrotliDecoderDecompressStream(state_, &left, &next, &room, &to, nullptr);
      if (rc == BROTLI_DECODER_RESULT_ERROR) return damaged();
      if (room < kOutput) {
        if (Status st = sink(std::string_view(out(), kOutput - room)); !st) return st;
      }
      if (rc == BROTLI_DECODER_RESULT_SUCCESS) {
        ended_ = true;
        return left == 0 ? Status::success() : damaged();
      }
      if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) return Status::success();
    }
  }

  Status finish(const DecodedSink&) override {
    return started_ && !ended_ ? Status(cut()) : Status::success();
  }

 private:
  BrotliDecoderState* state_;
  bool started_ = false;
  bool ended_ = false;
};

// One frame or several, one after another, as the format allows.
class ZstdStage final : public ContentDecoder::Stage {
 public:
  ZstdStage() : Stage("zstd"), stream_(ZSTD_createDStream()) {
    if (stream_ == nullptr) throw std::bad_alloc();
  }
  ~ZstdStage() override { ZSTD_freeDStream(stream_); }

  Status decode(std::string_view in, const DecodedSink& sink) override {
    // Kept across turns because zstd advances `input.pos`; the output buffer is new each turn, so
    // its `pos` is what that turn made.
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    bool full = false;
    while (input.pos < input.size || full) {
      ZSTD_outBuffer output{out(), kOutput, 0};
      const std::size_t rc = ZSTD_decompressStream(stream_, &output, &input);
      if (ZSTD_isError(rc)) return damaged();
      if (output.pos > 0) {
        if (Status st = sink(std::string_view(out(), output.pos)); !st) return st;
      }
      full = output.pos == output.size;
      frameEnded_ = rc == 0;
    }
    return Status::success();
  }

  Status finish(const DecodedSink&) override {
    return frameEnded_ ? Status::success() : Status(cut());
  }

 private:
  ZSTD_DStream* stream_;
  bool frameEnded_ = true;  // nothing begun is nothing unfinished
};
#endif

std::unique_ptr<ContentDecoder::Stage> stageFor(std::string_view coding) {
  const std::string name = asciiLowered(coding);
  if (name == "gzip" || name == "x-gzip") return std::make_unique<ZlibStage>("gzip", true);
  if (name == "deflate") return std::make_unique<ZlibStage>("deflate", false);
#ifdef TOLVANE_DECODES_BR_ZSTD
  if (name == "br") return std::make_unique<BrotliStage>();
  if (name == "zstd") return std::make_unique<ZstdStage>();
#endif
  return nullptr;
}

}  // namespace

// Defaulted here because unique_ptr can destroy a Stage only where that class is complete.
ContentDecoder::ContentDecoder(ContentDecoder&&) noexcept = default;
ContentDecoder& ContentDecoder::operator=(ContentDecoder&&) noexcept = default;
ContentDecoder::~ContentDecoder() = default;

// Joins all fields into one list in their order: "gzip, br" in one field, or "gzip" and "br" in
// two, both give the codings gzip, br and so the stages br, gzip.
Result<ContentDecoder> ContentDecoder::forEncodings(const std::vector<std::string>& fieldValues) {
  std::vector<std::string_view> codings;
  for (const std::string& value : fieldValues) {
    std::string_view rest = value;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view item = trimSpacesAndTabs(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      if (item.empty()) continue;
      const std::string lower = asciiLowered(item);
      if (lower == "identity" || lower == "none") continue;
      // The server's spelling is kept for the error message; `stageFor` lowers it again.
      codings.push_back(item);
    }
  }
  // "identity" and "none" are gone by now, so they do not count towards the five.
  if (codings.size() > kMostCodings) {
    return Error::plain("the answer names more than " + std::to_string(kMostCodings) +
                        " content encodings");
  }
  ContentDecoder decoder;
  try {
    // The last coding applied is the first to undo.
    for (auto it = codings.rbegin(); it != codings.rend(); ++it) {
      std::unique_ptr<Stage> stage = stageFor(*it);
      if (!stage) {
        return Error::plain("the answer's content encoding \"" + std::string(*it) +
                            "\" is not one this program decodes");
      }
      decoder.stages_.push_back(std::move(stage));
    }
  } catch (const std::bad_alloc&) {
    return Error::plain("not enough memory to decode the answer");
  }
  return decoder;
}

// An index of `stages_.size()` is the end of the chain, so with no stages the bytes go straight to
// the sink.
Status ContentDecoder::pass(std::size_t stage, std::string_view bytes, const DecodedSink& sink) {
  if (stage == stages_.size()) return sink(bytes);
  return stages_[stage]->decode(
      bytes, [&](std::string_view decoded) { return pass(stage + 1, decoded, sink); });
}

// After an error the rest of the piece is lost, so the decoder cannot be fed any further.
Status ContentDecoder::feed(std::string_view bytes, const DecodedSink& sink) {
  if (bytes.empty()) return Status::success();
  fed_ = true;
  try {
    return pass(0, bytes, sink);
  } catch (const std::bad_alloc&) {
    return Error::plain("not enough memory to decode the answer");
  }
}

Status ContentDecoder::finish(const DecodedSink& sink) {
  if (!fed_) return Status::success();
  try {
    // Front to back, because whatever a stage still lets out here must reach the later stages
    // before they are asked. When an outer stream is cut, its error is the one reported, not that
    // of the coding inside it.
    for (std::size_t i = 0; i < stages_.size(); ++i) {
      const auto rest = [&](std::string_view decoded) { return pass(i + 1, decoded, sink); };
      if (Status st = stages_[i]->finish(rest); !st) return st;
    }
  } catch (const std::bad_alloc&) {
    return Error::plain("not enough memory to decode the answer");
  }
  return Status::success();
}

}  // namespace tolvane::http
