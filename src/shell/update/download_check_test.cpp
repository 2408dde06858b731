/*
 * Checks the digest helper against fixed values, then runs checkDownload over accepted and refused
 * downloads. The refusals are a table of bytes, checksums and the exact message, all tried for the
 * platform linux/amd64.
 */
#include "shell/update/download_check.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace tolvane::shell {
namespace {

constexpr char kAbcDigest[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(Sha256Hex, KnownDigests) {
  EXPECT_EQ(sha256Hex("abc"), kAbcDigest);
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(CheckDownload, AcceptsMatchingDigestInEitherCaseAndManifestsWithoutChecksums) {
  using Sums = std::map<std::string, std::string>;
  // The same digest in capitals must also pass, because checkDownload lowers the expected text
  // before comparing.
  std::string upper = kAbcDigest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(checkDownload("abc", std::nullopt, "linux/amd64").ok());
  EXPECT_TRUE(checkDownload("abc", Sums{{"linux/amd64", kAbcDigest}}, "linux/amd64").ok());
  EXPECT_TRUE(checkDownload("abc", Sums{{"linux/amd64", upper}}, "linux/amd64").ok());
}

TEST(CheckDownload, RefusesEmptyMismatchedOrUncheckableDownloads) {
  using Sums = std::map<std::string, std::string>;
  // Sixty-four hex digits, so this passes the form check and is refused only at the comparison.
  const std::string other(64, '0');
  struct Case {
    std::string bytes;
    std::optional<Sums> sums;
    std::string message;
  };
  // An empty download is refused before the checksums are looked at, so its message is the same
  // with and without them. Of the two malformed digests, "ba7816bf" is too short, while the last
  // keeps all 64 characters but starts with g, which is no hex digit; kAbcDigest + 1 supplies its
  // remaining 63.
  const Case cases[] = {
      {"", std::nullopt, "downloaded file is empty"},
      {"", Sums{{"linux/amd64", kAbcDigest}}, "downloaded file is empty"},
      {"abc", Sums{{"linux/amd64", other}},
       "checksum mismatch: expected " + other + ", got " + kAbcDigest},
      {"abd", Sums{{"linux/amd64", kAbcDigest}},
       std::string("checksum mismatch: expected ") + kAbcDigest +
           ", got a52d159f262b2c6ddb724a61840befc36eb30c88877a4030b65cbe86298449c9"},
      {"abc", Sums{{"windows/amd64", kAbcDigest}}, "no checksum for platform linux/amd64"},
      {"abc", Sums{{"linux/amd64", "ba7816bf"}},
       R"(checksum for platform linux/amd64 is not a hex SHA-256 digest: "ba7816bf")"},
      {"abc", Sums{{"linux/amd64", std::string(kAbcDigest).replace(0, 1, "g")}},
       std::string("checksum for platform linux/amd64 is not a hex SHA-256 digest: \"g") +
           (kAbcDigest + 1) + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Status st = checkDownload(c.bytes, c.sums, "linux/amd64");
    // Stops here on success, since the next line reads an error that would not exist.
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().msg, c.message);
  }
}

}  // namespace
}  // namespace tolvane::shell
