// What travels between tolvane-cli and a real tolvane-portal: compressed answers decoded to
// the same bytes, and one connection for a whole paged listing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/client_headers.h"
#include "platform/http/http.h"
#include "tests/support/loopback.h"
#include "tests/support/portal_process.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// A TCP relay on 127.0.0.1 to another port that counts the connections clients open: a
// connection the server closes is closed towards the client too, so the client has to open
// a new one.
class CountingRelay {
 public:
  explicit CountingRelay(int target) : target_(target) {
    listener_ = listenOnLoopback(&port_);
    acceptor_ = std::thread([this] { acceptAll(); });
  }
  ~CountingRelay() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    acceptor_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& t : pipes_) t.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_; }

 private:
  void acceptAll() {
    for (;;) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      ++connections_;
      std::lock_guard<std::mutex> lock(mutex_);
      pipes_.emplace_back([this, client] { relay(client); });
    }
  }

  // Copies both ways until either side closes, then closes both.
  void relay(int client) {
    const int server = connectToLoopback(target_);
    // Each piece goes on at once, as it would without the relay in between.
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (server >= 0) {
      setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      char buf[65536];
      bool open = true;
      while (open && poll(fds, 2, 10000) > 0) {
        for (int i = 0; i < 2 && open; ++i) {
          if (fds[i].revents == 0) continue;
          const ssize_t n = read(fds[i].fd, buf, sizeof buf);
          open = n > 0 && send(fds[1 - i].fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
        }
      }
      close(server);
    }
    close(client);
  }

  int target_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::vector<std::thread> pipes_;
  std::thread acceptor_;
};

// 1,200 accounts, 10 a page: 120 requests, many times the count a connection once served.
TEST(PortalWireE2E, AllOverManyPagesUsesOneConnection) {
  PortalProcess portal({"--accounts", "1200", "--quiet"});
  CountingRelay relay(portal.port());
  RunOptions opts;
  opts.env = portal.env();
  opts.env["TOLVANE_API_URL"] = relay.url();
  const auto r = runCli({"accounts", "list", "--all", "--per-page", "10"}, opts);
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
  EXPECT_THAT(r.out, HasSubstr("\"id\": \"account-1200\""));
  EXPECT_EQ(relay.connections(), 1);
}

// The portal compresses in gzip when the client offers it (brotli, as its HTTP library makes
// it, is too slow for a listing); each answer decodes to the bytes it sends when nothing is
// offered, and the program's own run shows the encoding in its trace.
TEST(PortalWireE2E, CompressedAnswersDecodeToTheSameBytes) {
  PortalProcess portal({"--quiet"});
  auto doer = http::newDoer();
  const auto fetch = [&](const char* acceptEncoding) {
    http::Request request{"GET", portal.url() + "/rest/v1/accounts?per_page=100", {}, {}};
    request.headers.set("Authorization", "Bearer " + portal.key());
    if (acceptEncoding != nullptr) request.headers.set("Accept-Encoding", acceptEncoding);
    auto response = doer->Do(request);
    EXPECT_TRUE(response.ok()) << (response ? "" : response.error().msg);
    return response ? *response : http::Response{};
  };
  const http::Response plain = fetch(nullptr);
  ASSERT_EQ(plain.status, 200);
  EXPECT_FALSE(plain.headers.has("Content-Encoding"));
  const struct {
    const char* offered;
    const char* chosen;
  } cases[] = {{"gzip", "gzip"},
               {"br", ""},
               {"br;q=1, gzip;q=0.5", "gzip"},
               {"deflate, zstd", ""},  // neither is one the portal makes
               {"gzip, deflate, br, zstd", "gzip"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    const http::Response got = fetch(c.offered);
    EXPECT_EQ(got.headers.get("Content-Encoding"), c.chosen);
    EXPECT_EQ(got.body, plain.body);
  }

  // The program offers all it decodes, so the portal picks gzip.
  RunOptions opts;
  opts.env = portal.env();
  opts.env["TOLVANE_DEBUG"] = "1";
  const auto traced = runCli({"accounts", "list", "--per-page", "100"}, opts);
  EXPECT_EQ(traced.status, 0) << traced.err;
  std::string decoded = std::to_string(plain.body.size());
  for (int at = static_cast<int>(decoded.size()) - 3; at > 0; at -= 3) decoded.insert(at, ",");
  EXPECT_THAT(traced.err, ContainsRegex("\n< Content-Encoding: gzip\n(< [^\n]*\n)*< \\[gzip body: "
                                        "[0-9,]+ bytes on the wire, " +
                                        decoded + " bytes decoded\\]\n"));
}

}  // namespace
}  // namespace tolvane::testing
