/*
 * Drives BodyBuffer through expect, append and take, and checks that the bytes come back in order,
 * that refusals arrive as error values with the expected texts, and that memory stays near the
 * size of the body. The memory tests run in a forked child through inChild, because a process
 * cannot lower its recorded peak again, and a tightened address space limit would hamper the tests
 * after it. The child reports in text, and an empty report means it crashed.
 */
#include "platform/http/body_buffer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sanitizer.h"

namespace tolvane::http {
namespace {

using testing::kSanitized;

// `total` bytes of a repeating pattern, so a misplaced block shows.
std::string pattern(std::size_t total) {
  std::string s(total, '\0');
  // Steps of 7 visit all 26 letters before repeating, and i / 251 shifts the sequence once more
  // every 251 bytes, so 64 KiB stretches do not start alike: byte 0 is 'a', byte 65536 is 'j'.
  for (std::size_t i = 0; i < total; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

TEST(BodyBuffer, KeepsEveryByteInOrderWithAndWithoutAnAnnouncedLength) {
  // 65537 bytes in chunks of 16384 take five appends, the last of one byte; 3 MiB in chunks of
  // 100000 take 32, the last of 45728. A total of 0 reaches take with no append at all.
  const struct {
    std::size_t total;
    std::size_t chunk;
    bool announced;
  } cases[] = {
      {0, 1, false},           {0, 1, true},
      {1, 1, false},           {100, 7, true},
      {65536, 65536, false},   {65537, 16384, false},
      {3 << 20, 16384, false}, {3 << 20, 100000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + (c.announced ? " announced" : ""));
    const std::string body = pattern(c.total);
    BodyBuffer buffer(std::uint64_t{1} << 30);
    if (c.announced) {
      ASSERT_TRUE(buffer.expect(c.total).ok());
    }
    for (std::size_t at = 0; at < body.size(); at += c.chunk) {
      ASSERT_TRUE(buffer.append(std::string_view(body).substr(at, c.chunk)).ok());
    }
    EXPECT_EQ(buffer.size(), c.total);
    auto got = buffer.take();
    ASSERT_TRUE(got.ok()) << got.error().msg;
    // EXPECT_EQ would print both strings on a mismatch, up to 3 MiB each.
    EXPECT_TRUE(got.value() == body);
    EXPECT_EQ(buffer.size(), 0u);
  }
}

// The announced length is a hint, not a bound: with 3, "abc" fills it exactly and "defg" runs past
// it; with 0, both do.
TEST(BodyBuffer, MoreThanAnnouncedIsKeptToo) {
  for (std::uint64_t announced : {0, 3}) {
    SCOPED_TRACE(announced);
    BodyBuffer buffer(1000);
    ASSERT_TRUE(buffer.expect(announced).ok());
    ASSERT_TRUE(buffer.append("abc").ok());
    ASSERT_TRUE(buffer.append("defg").ok());
    EXPECT_EQ(buffer.take().value(), "abcdefg");
  }
}

// The limit is inclusive: ten bytes fit and the eleventh is refused, while an announcement of 11
// is refused before a byte arrives.
TEST(BodyBuffer, RefusesBodiesBeyondTheLimit) {
  const std::string message = "response body exceeds the limit of 10 bytes";
  BodyBuffer announced(10);
  const Status st = announced.expect(11);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg, message);

  BodyBuffer streamed(10);
  ASSERT_TRUE(streamed.append("0123456789").ok());
  const Status more = streamed.append("x");
  ASSERT_FALSE(more.ok());
  EXPECT_EQ(more.error().msg, message);
}

TEST(BodyBuffer, AnnouncedLengthBeyondWhatMemoryCanHoldIsAnError) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer ends the process where allocation would throw";
  BodyBuffer buffer(UINT64_MAX);
  // The limit is UINT64_MAX, so 2^62 bytes pass it and only the allocation can fail.
  const std::uint64_t huge = std::uint64_t{1} << 62;
  const Status st = buffer.expect(huge);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg,
            "not enough memory for a response body of " + std::to_string(huge) + " bytes");
}

// Runs `work` in a child process and returns what it printed, or "" when it crashed.
std::string inChild(const std::function<std::string()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string out = work();
    (void)!write(fds[1], out.data(), out.size());
    // Skips the exit handlers and the unflushed output inherited from the parent, which would
    // otherwise run or appear twice.
    _exit(0);
  }
  // With this end still open in the parent, read would never see the end of the output. Reading
  // comes before waitpid, so a child that fills the pipe is not left blocked.
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "";
}

// A high-water mark, which freeing memory does not lower; Linux gives it in KiB, hence the factor.
std::size_t peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

TEST(BodyBuffer, StreamedBodyPeaksNearItsOwnSize) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator keeps freed memory on purpose";
  const std::string got = inChild([] {
    constexpr std::size_t kTotal = std::size_t{256} << 20;
    const std::size_t before = peakResidentBytes();
    const std::string chunk(16384, 'x');
    BodyBuffer buffer(std::uint64_t{1} << 30);
    for (std::size_t n = 0; n < kTotal; n += chunk.size()) {
      if (!buffer.append(chunk).ok()) return std::string("append failed");
    }
    auto body = buffer.take();
    if (!body.ok() || body.value().size() != kTotal) return std::string("take failed");
    // The body is still held here, so the ideal ratio is 1.0; 1.1 leaves 25.6 MiB of room, and a
    // second full copy would come to about 2.0.
    const double ratio = static_cast<double>(peakResidentBytes() - before) / kTotal;
    return std::string(ratio <= 1.1 ? "ok" : "peak ") + std::to_string(ratio);
  });
  EXPECT_EQ(got.substr(0, 2), "ok") << got;
}

// The pages of an announced body are made resident only a little ahead of the bytes, so a
// server that announces much and sends little does not cost what it announced.
TEST(BodyBuffer, AnnouncedBodyPeaksNearWhatWasSent) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator keeps freed memory on purpose";
  const struct {
    std::size_t announced;
    std::size_t sent;
  } cases[] = {{std::size_t{256} << 20, std::size_t{256} << 20},
               {std::size_t{512} << 20, std::size_t{1} << 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.announced) + " announced, " + std::to_string(c.sent) + " sent");
    const std::string got = inChild([&c] {
      const std::size_t before = peakResidentBytes();
      const std::string chunk(16384, 'x');
      BodyBuffer buffer(std::uint64_t{1} << 30);
      if (!buffer.expect(c.announced).ok()) return std::string("expect failed");
      for (std::size_t n = 0; n < c.sent; n += chunk.size()) {
        if (!buffer.append(chunk).ok()) return std::string("append failed");
      }
      const std::size_t grown = peakResidentBytes() - before;
      // Comes to 289.6 MiB for the first case and 9.1 MiB for the second, which announced 512 MiB.
      const std::size_t allowed = c.sent + c.sent / 10 + (std::size_t{8} << 20);
      return std::string(grown <= allowed ? "ok" : "peak ") + std::to_string(grown);
    });
    EXPECT_EQ(got.substr(0, 2), "ok") << got;
  }
}

TEST(BodyBuffer, RunningOutOfAddressSpaceIsAnErrorNotACrash) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
  const std::string got = inChild([] {
    const rlimit limit{std::size_t{512} << 20, std::size_t{512} << 20};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return std::string("setrlimit failed");
    const std::string chunk(1 << 20, 'x');
    BodyBuffer buffer(UINT64_MAX);
    // 4096 chunks of 1 MiB are eight times the address space allowed, and the buffer's own limit
    // is out of reach, so an append has to fail for want of memory.
    for (int i = 0; i < 4096; ++i) {
      if (Status st = buffer.append(chunk); !st) return st.error().msg;
    }
    return std::string("4 GiB fit under a 512 MiB limit");
  });
  // Only the beginning is compared, as the size named depends on how much fitted first.
  EXPECT_EQ(got.rfind("not enough memory for a response body of ", 0), 0u) << got;
}

}  // namespace
}  // namespace tolvane::http
