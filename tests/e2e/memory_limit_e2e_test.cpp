// Whatever a server sends, memory stays bounded and running short of it is a clear error
// with exit 1, never an abort: answers without end, answers declaring gigabytes, and an
// --all whose pages never end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/content_encoding.h"
#include "tests/support/loopback.h"
#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"
#include "tests/support/sanitizer.h"

namespace tolvane::testing {
namespace {

using ::testing::HasSubstr;

constexpr std::size_t kAddressSpace = std::size_t{512} << 20;

// An HTTP server on 127.0.0.1 that answers one request with a body that never ends (no
// length, no chunks: it ends when the connection does) until the client hangs up.
class EndlessServer {
 public:
  EndlessServer() {
    listener_ = listenOnLoopback(&port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~EndlessServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::uint64_t sent() const { return sent_; }

 private:
  void serve() {
    const int conn = accept(listener_, nullptr, nullptr);
    if (conn < 0) return;
    char request[4096];
    (void)!read(conn, request, sizeof request);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n[";
    const std::string block(1 << 20, ' ');
    ssize_t n = send(conn, head.data(), head.size(), MSG_NOSIGNAL);
    while (n > 0) {
      n = send(conn, block.data(), block.size(), MSG_NOSIGNAL);
      if (n > 0) sent_ += static_cast<std::uint64_t>(n);
    }
    close(conn);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<std::uint64_t> sent_{0};
  std::thread thread_;
};

RunOptions limited(const std::string& url, const std::string& maxBody) {
  RunOptions opts;
  opts.env = {{"TOLVANE_API_URL", url}, {"TOLVANE_API_KEY", "k"}};
  if (!maxBody.empty()) opts.env["TOLVANE_MAX_BODY_BYTES"] = maxBody;
  opts.addressSpaceLimit = kAddressSpace;
  return opts;
}

TEST(MemoryLimitE2E, EndlessAnswerEndsWithAClearError) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer needs far more address space than the limit";
  struct Case {
    std::string maxBody;
    std::string message;
  };
  const Case cases[] = {
      {"100000000", "response body exceeds the limit of 100000000 bytes"},
      // A ceiling beyond what the address space holds: memory runs out first.
      {"17179869184", "not enough memory for a response body of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxBody);
    EndlessServer server;
    const auto r = runCli({"sites", "list"}, limited(server.baseUrl(), c.maxBody));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(r.out, "");
  }
}

// One Tab reads a few MiB of an ID list at most, whatever the portal sends and however high
// TOLVANE_MAX_BODY_BYTES is set, and then offers nothing, silently.
TEST(MemoryLimitE2E, IdCompletionStopsReadingAnEndlessList) {
  for (const std::string maxBody : {"", "17179869184"}) {
    SCOPED_TRACE(maxBody);
    EndlessServer server;
    auto opts = limited(server.baseUrl(), maxBody);
    opts.addressSpaceLimit = 0;
    const auto r = runCli({"__complete", "sites", "get", ""}, opts);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ":4\n");
    EXPECT_EQ(r.err, "");
    // What the client took in, plus what the sockets' buffers held when it hung up.
    EXPECT_LT(server.sent(), std::uint64_t{64} << 20);
  }
}

TEST(MemoryLimitE2E, AnswerDeclaringGigabytesIsRefusedBeforeItArrives) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer needs far more address space than the limit";
  struct Case {
    std::string maxBody;
    std::string message;
  };
  const Case cases[] = {
      {"", "response body exceeds the limit of 1073741824 bytes"},
      {"17179869184", "not enough memory for a response body of 8589934592 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxBody);
    PortalStub stub;
    stub.handle([](const RecordedRequest&) {
      return StubResponse{.body = "[1", .declaredLength = std::size_t{8} << 30, .close = true};
    });
    const auto r = runCli({"sites", "list"}, limited(stub.baseUrl(), c.maxBody));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(r.out, "");
  }
}

// A megabyte that inflates past the address space: the ceiling counts decoded bytes, so the
// run stops there with the usual message.
TEST(MemoryLimitE2E, CompressedAnswerInflatingPastTheCeilingStopsThere) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer needs far more address space than the limit";
  const std::string bomb = contentEncoded("gzip", std::string(1 << 20, ' '), 640);
  PortalStub stub;
  stub.handle([&](const RecordedRequest&) {
    return StubResponse{.headers = {{"Content-Encoding", "gzip"}}, .body = bomb};
  });
  const auto r = runCli({"sites", "list"}, limited(stub.baseUrl(), "1000000"));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("response body exceeds the limit of 1000000 bytes"));
  EXPECT_EQ(r.out, "");
}

TEST(MemoryLimitE2E, AllWhosePagesNeverEndStopsAtTheCeiling) {
  PortalStub stub;
  stub.handle([](const RecordedRequest&) {
    return StubResponse{.headers = {{"X-Next-Page", "1"}}, .body = R"([{"id":"s-1"}])"};
  });
  auto opts = limited(stub.baseUrl(), "100000");
  opts.addressSpaceLimit = 0;
  const auto r = runCli({"sites", "list", "--all"}, opts);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_THAT(r.err, HasSubstr("the combined --all listing exceeds the limit of 100000 bytes "
                               "(TOLVANE_MAX_BODY_BYTES)\n"));
  EXPECT_EQ(r.out, "");
  EXPECT_GT(stub.requestCount(), 1u);
}

}  // namespace
}  // namespace tolvane::testing
