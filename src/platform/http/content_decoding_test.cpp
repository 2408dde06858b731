/*
 * Checks ContentDecoder from the outside: bodies are compressed with `contentEncoded`, then fed in
 * small pieces through `decode`, which gathers the output and the final status. The cases cover
 * whole, cut, joined, stacked, damaged and empty streams, and tell a cut answer (transient) from a
 * damaged one (not transient). The last test drives the decoder directly, because the sink in
 * `decode` accepts everything.
 */
#include "platform/http/content_decoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/content_encoding.h"

namespace tolvane::http {
namespace {

using tolvane::testing::contentEncoded;

struct Decoded {
  Status status;
  std::string body;
};

// Feeds `wire` in pieces of `piece` bytes, as a transfer would, then finishes.
Decoded decode(const std::vector<std::string>& fields, std::string_view wire,
               std::size_t piece = 7) {
  Result<ContentDecoder> decoder = ContentDecoder::forEncodings(fields);
  if (!decoder) return {decoder.error(), ""};
  Decoded out;
  const DecodedSink sink = [&out](std::string_view bytes) {
    out.body.append(bytes);
    return Status::success();
  };
  // `substr` clips the last piece, so the wire length need not be a multiple of `piece`. The first
  // error ends the run without `finish`, leaving in `body` what was decoded so far.
  for (std::size_t at = 0; at < wire.size(); at += piece) {
    out.status = decoder->feed(wire.substr(at, piece), sink);
    if (!out.status) return out;
  }
  out.status = decoder->finish(sink);
  return out;
}

// The long run of spaces makes the wire far shorter than the body, so a small piece can decode to
// many bytes.
const std::string kJson = R"([{"id":"s-1","name":"Östra"}])" + std::string(3000, ' ') + "[1,2]";

TEST(ContentDecoding, DecodesEveryCodingWholeAndInAnyPieces) {
  for (const char* coding : {"gzip", "deflate", "br", "zstd"}) {
    const std::string wire = contentEncoded(coding, kJson);
    // Pieces of one byte split every header, which makes the deflate stage hold its first byte
    // until the second arrives; `wire.size()` gives a single feed.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, wire.size()}) {
      SCOPED_TRACE(std::string(coding) + " in pieces of " + std::to_string(piece));
      const Decoded d = decode({coding}, wire, piece);
      ASSERT_TRUE(d.status.ok()) << d.status.error().msg;
      EXPECT_EQ(d.body, kJson);
    }
  }
}

// Cut in the header, in the middle and in the trailer: each is an unfinished stream.
TEST(ContentDecoding, AStreamCutAnywhereIsACutAnswer) {
  for (const char* coding : {"gzip", "deflate", "br", "zstd"}) {
    const std::string wire = contentEncoded(coding, kJson);
    // Keeping one byte of deflate leaves it held for a header, so there `finish` has to start the
    // stream itself before it can call it cut.
    for (std::size_t keep :
         {std::size_t{1}, std::size_t{5}, wire.size() / 2, wire.size() - 4, wire.size() - 1}) {
      SCOPED_TRACE(std::string(coding) + " cut to " + std::to_string(keep) + " of " +
                   std::to_string(wire.size()));
      const Decoded d = decode({coding}, wire.substr(0, keep));
      ASSERT_FALSE(d.status.ok());
      EXPECT_EQ(d.status.error().msg,
                "the answer was cut off: its " + std::string(coding) + " compression ends early");
      EXPECT_TRUE(d.status.error().transient);
    }
  }
}

TEST(ContentDecoding, ConcatenatedGzipMembersAndZstdFramesDecodeInOrder) {
  for (const char* coding : {"gzip", "zstd"}) {
    SCOPED_TRACE(coding);
    // The second member or frame starts with no separator, so the decoder has to begin anew in the
    // middle of its input.
    const std::string wire = contentEncoded(coding, "[1,") + contentEncoded(coding, "2]");
    const Decoded d = decode({coding}, wire);
    ASSERT_TRUE(d.status.ok()) << d.status.error().msg;
    EXPECT_EQ(d.body, "[1,2]");
    // The second member cut short is as unfinished as the first would be.
    EXPECT_FALSE(decode({coding}, wire.substr(0, wire.size() - 2)).status.ok());
  }
}

TEST(ContentDecoding, StackedCodingsAreUndoneLastFirst) {
  // gzip was applied first and br around it, so the header order is gzip, br and br must be undone
  // first.
  const std::string wire = contentEncoded("br", contentEncoded("gzip", kJson));
  struct Case {
    std::vector<std::string> fields;
  };
  // The same order as one list, as two fields, and with `identity`, capitals and stray spaces
  // mixed in.
  for (const Case& c : {Case{{"gzip, br"}}, Case{{"gzip", "br"}}, Case{{"identity, GZIP ,br"}}}) {
    const Decoded d = decode(c.fields, wire);
    ASSERT_TRUE(d.status.ok()) << d.status.error().msg;
    EXPECT_EQ(d.body, kJson);
  }
}

TEST(ContentDecoding, RawDeflateWithoutTheZlibHeaderDecodes) {
  // The zlib format is a 2-byte header, the raw stream, a 4-byte check.
  const std::string zlib = contentEncoded("deflate", kJson);
  // Dropping 2 bytes in front and 4 behind leaves size - 6. What remains must fail the zlib header
  // check for the stage to choose raw deflate.
  const Decoded d = decode({"deflate"}, zlib.substr(2, zlib.size() - 6));
  ASSERT_TRUE(d.status.ok()) << d.status.error().msg;
  EXPECT_EQ(d.body, kJson);
}

TEST(ContentDecoding, RefusesDamagedStreamsAndUnknownCodings) {
  std::string flipped = contentEncoded("gzip", kJson);
  // A gzip member ends in 4 bytes of CRC and 4 of length, so size - 6 is the third CRC byte: the
  // data itself inflates and only the final check fails.
  flipped[flipped.size() - 6] ^= 0x55;  // the CRC
  const std::string br = contentEncoded("br", kJson);
  const std::string zlib = contentEncoded("deflate", kJson);
  // After a complete stream gzip tries "junk" as another member and refuses its header, while br
  // and deflate allow nothing to follow, not even a second whole stream. The last two cases fail
  // in `forEncodings`, so their wire is never read.
  struct Case {
    std::vector<std::string> fields;
    std::string wire;
    std::string message;
  } cases[] = {
      {{"gzip"}, flipped, "the answer's gzip compression is damaged"},
      {{"gzip"},
       contentEncoded("gzip", kJson) + "junk",
       "the answer's gzip compression is damaged"},
      {{"br"}, br + "x", "the answer's br compression is damaged"},
      {{"deflate"}, zlib + zlib, "the answer's deflate compression is damaged"},
      {{"zstd"}, "not zstd at all", "the answer's zstd compression is damaged"},
      {{"compress"},
       "x",
       "the answer's content encoding \"compress\" is not one this program decodes"},
      {{"gzip, gzip, gzip, gzip, gzip, gzip"},
       "x",
       "the answer names more than 5 content encodings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Decoded d = decode(c.fields, c.wire);
    ASSERT_FALSE(d.status.ok());
    EXPECT_EQ(d.status.error().msg, c.message);
    EXPECT_FALSE(d.status.error().transient);
  }
}

TEST(ContentDecoding, AnEmptyBodyIsNoUnfinishedStream) {
  // With no bytes the loop in `decode` never runs, so `finish` is called on a decoder that was
  // never fed.
  for (const char* coding : {"gzip", "deflate", "br", "zstd"}) {
    const Decoded d = decode({coding}, "");
    EXPECT_TRUE(d.status.ok()) << coding;
    EXPECT_EQ(d.body, "");
  }
}

TEST(ContentDecoding, TheSinksRefusalStopsTheDecoding) {
  Result<ContentDecoder> decoder = ContentDecoder::forEncodings({"gzip"});
  ASSERT_TRUE(decoder.ok());
  // 1 MiB of spaces would come out as 16 buffers of 64 KiB from this one feed, so a count of 1
  // shows that the first refusal ended the loop.
  int calls = 0;
  const Status st =
      decoder->feed(contentEncoded("gzip", std::string(1 << 20, ' ')), [&calls](std::string_view) {
        ++calls;
        return Status(Error::plain("too large"));
      });
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg, "too large");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tolvane::http
