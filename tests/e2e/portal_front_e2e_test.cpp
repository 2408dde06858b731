// tolvane-portal's HTTP front against attackers and against what HTTP clients expect: real
// portals over real sockets, plain and TLS. Beside each attack a keyed client asks for a page
// again and again and must be answered within a second, and the portal's peak memory is
// measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "portal/server.h"
#include "tests/support/content_encoding.h"
#include "tests/support/portal_process.h"
#include "tests/support/raw_client.h"
#include "tests/support/run_cli.h"
#include "tests/support/sanitizer.h"

namespace tolvane::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace limits = portal::limits;

// The portal's peak memory through every attack (not measured under the sanitizer, whose
// allocator keeps freed memory).
constexpr long kPeakKiB = 64 * 1024;

// The status of the last answer in `bytes` (after a 100 Continue, or after the answers to
// the requests before it), or 0 without one.
int lastStatus(const std::string& bytes) {
  std::size_t at = bytes.rfind("\r\nHTTP/1.1 ");
  return statusOf(at == std::string::npos ? bytes : bytes.substr(at + 2));
}

// A portal over HTTP or, with the parameter set, HTTPS with a throw-away certificate.
class PortalFront : public ::testing::TestWithParam<bool> {
 protected:
  bool tls() const { return GetParam(); }

  std::unique_ptr<PortalProcess> start(std::vector<std::string> args = {"--quiet"}) {
    if (tls()) {
      const std::string cert = dir_.path() + "/cert.pem", key = dir_.path() + "/key.pem";
      const auto made =
          runProgram("/usr/bin/openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                                          "-subj", "/CN=localhost", "-keyout", key, "-out", cert});
      EXPECT_EQ(made.status, 0) << made.err;
      args.insert(args.end(), {"--tls-cert", cert, "--tls-key", key});
    }
    auto p = std::make_unique<PortalProcess>(args);
    port_ = p->port();
    key_ = p->key();
    return p;
  }

  std::unique_ptr<RawClient> connect() const { return std::make_unique<RawClient>(port_, tls()); }

  std::string keyed(const std::string& requestLine) const {
    return requestLine + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + key_ + "\r\n";
  }

  // A keyed client beside an attack: a page on a new connection every 100 ms.
  class Bystander {
   public:
    explicit Bystander(const PortalFront& front)
        : thread_([this, &front] {
            while (!stop_) {
              const auto start = Clock::now();
              const auto c = front.connect();
              c->send(front.keyed("GET /rest/v1/sites?per_page=1") + "Connection: close\r\n\r\n");
              const int status = statusOf(c->answer(2s));
              worst_ = std::max(worst_, Clock::now() - start);
              if (status != 200) ++failures_;
              ++asked_;
              std::this_thread::sleep_for(100ms);
            }
          }) {}
    ~Bystander() { stop(); }
    void stop() {
      stop_ = true;
      if (thread_.joinable()) thread_.join();
    }
    void expectServed(const std::string& what) {
      // At least one answer, however quick the attack was.
      for (const auto until = Clock::now() + 2s; asked_ == 0 && Clock::now() < until;) {
        std::this_thread::sleep_for(10ms);
      }
      stop();
      EXPECT_GT(asked_, 0) << what;
      EXPECT_EQ(failures_, 0) << what;
      EXPECT_LT(worst_, 1s) << what;
    }

   private:
    std::atomic<bool> stop_{false};
    Clock::duration worst_{};
    int failures_ = 0;
    std::atomic<int> asked_{0};
    std::thread thread_;
  };

  TempDir dir_;
  int port_ = 0;
  std::string key_;
};

INSTANTIATE_TEST_SUITE_P(Schemes, PortalFront, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Https" : "Http"; });

// Each attack is answered or closed at small cost: heads and bodies too large, or on routes
// that take none, are never held whole.
TEST_P(PortalFront, OversizedHeadsAndBodiesCostLittle) {
  const auto portal = start();
  const std::string flood = "X-Flood: " + std::string(1000, 'a') + "\r\n";
  const std::string megabyte(1 << 20, 'a');
  const std::string inflating = contentEncoded("gzip", std::string(1 << 20, ' '), 64);
  std::string ranges = "Range: bytes=0-";
  for (int i = 1; i < 1000; ++i) ranges += ",0-";
  const std::string chunked = "Transfer-Encoding: chunked\r\n\r\n";
  const struct {
    const char* what;
    std::string head;
    std::string piece;  // sent this many times, or until the portal stops taking it
    int pieces;
    std::set<int> statuses;
  } cases[] = {
      // The library ends the head at a bare LF line, so the head is answered, and refuses
      // what follows as the next request and closes (that refusal may be lost to the reset
      // of a connection the client still writes to); a CR CR LF line it refuses at once.
      {"49 MB of header lines after a bare LF line",
       keyed("GET /rest/v1/sites") + "\n",
       flood,
       49'000,
       {200, 400, 431}},
      {"49 MB of header lines after a CR CR LF line",
       "GET /rest/v1/sites HTTP/1.1\r\nHost: x\r\n\r\r\n",
       flood,
       49'000,
       {400, 431}},
      {"1,000 ranges of the description",
       "GET /openapi.yaml HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + ranges + "\r\n\r\n",
       "",
       0,
       {200}},
      {"method PRI with a gzip body inflating to 64 MiB",
       keyed("PRI /rest/v1/webhook_endpoints") + "Content-Encoding: gzip\r\nContent-Length: " +
           std::to_string(inflating.size()) + "\r\n\r\n",
       inflating,
       1,
       {405}},
      {"a path holding %0A with a 64 MiB chunked body",
       keyed("POST /rest/v1/webhook_endpoints%0A") + chunked,
       spacesChunk(1 << 20),
       64,
       {404}},
      {"a path holding %0D with a 64 MiB chunked body",
       keyed("POST /rest/v1/webhook_endpoints%0D") + chunked,
       spacesChunk(1 << 20),
       64,
       {404}},
      {"a 64 MB chunk extension",
       keyed("POST /rest/v1/webhook_endpoints") + chunked + "1;x=",
       megabyte,
       64,
       {400, 413, 431, 500}},
      {"a 64 MB trailer line",
       keyed("POST /rest/v1/webhook_endpoints") + chunked + "2\r\n{}\r\n0\r\nX-Trailer: ",
       megabyte,
       64,
       {400, 413, 431}},
      {"a 64 MiB chunked body",
       keyed("POST /rest/v1/webhook_endpoints") + chunked,
       spacesChunk(1 << 20),
       64,
       {413}},
  };
  for (const auto& c : cases) {
    Bystander bystander(*this);
    const auto start = Clock::now();
    const auto client = connect();
    ASSERT_TRUE(client->send(c.head)) << c.what;
    for (int i = 0; i < c.pieces && client->send(c.piece); ++i) {
    }
    const std::string answer = client->answer();
    EXPECT_TRUE(client->closed()) << c.what;
    // Refused at once: the client's sending is what takes the time.
    EXPECT_LT(Clock::now() - start, 3s) << c.what;
    EXPECT_TRUE(c.statuses.count(lastStatus(answer))) << c.what << ": " << answer.substr(0, 200);
    // One whole description at most: no answer of many parts.
    EXPECT_LT(answer.size(), 256u << 10) << c.what;
    bystander.expectServed(c.what);
    if (!kSanitized) {
      EXPECT_LT(portal->peakKiB(), kPeakKiB) << c.what;
    }
  }
  // SIGTERM ends it at once, also with a head half sent.
  const auto pending = connect();
  pending->send("GET /rest/v1/sites HTTP/1.1\r\nX-Half: ");
  const auto stopping = Clock::now();
  EXPECT_EQ(portal->stop(), 0);
  EXPECT_LT(Clock::now() - stopping, 2s);
}

// Clients that keep many connections busy, or arrive all at once, leave a keyed client
// answered within a second, and nobody gets 503 while the portal has room.
TEST_P(PortalFront, BusyClientsHoldNobodyUp) {
  const auto portal = start();
  {
    Bystander bystander(*this);
    std::vector<std::unique_ptr<RawClient>> polite;
    for (int i = 0; i < 48; ++i) polite.push_back(connect());
    for (int round = 0; round < 3; ++round) {
      for (std::size_t i = 0; i < polite.size(); ++i) {
        // Half ask for the open description, half for a page without the key.
        polite[i]->send(i % 2 == 0 ? "GET /openapi.yaml HTTP/1.1\r\nHost: x\r\n\r\n"
                                   : "GET /rest/v1/sites HTTP/1.1\r\nHost: x\r\n\r\n");
      }
      std::this_thread::sleep_for(1s);
    }
    bystander.expectServed("48 connections asking politely");
  }
  // 90 clients at once, while 32 others keep their connections open after a request: each
  // is answered, within a second.
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 32; ++i) {
    idle.push_back(connect());
    idle.back()->send(keyed("GET /rest/v1/sites?per_page=1") + "\r\n");
    EXPECT_EQ(statusOf(idle.back()->answer(300ms)), 200);
  }
  std::atomic<bool> go{false};
  std::atomic<int> served{0};
  std::vector<std::thread> crowd;
  for (int i = 0; i < 90; ++i) {
    crowd.emplace_back([&] {
      while (!go) std::this_thread::yield();
      const auto start = Clock::now();
      const auto c = connect();
      c->send(keyed("GET /rest/v1/sites?per_page=1") + "Connection: close\r\n\r\n");
      if (statusOf(c->answer()) == 200 && Clock::now() - start < 1s) ++served;
    });
  }
  go = true;
  for (auto& t : crowd) t.join();
  EXPECT_EQ(served, 90);
  if (!kSanitized) {
    EXPECT_LT(portal->peakKiB(), kPeakKiB);
  }
}

// A head not whole within its time gets 408 and the connection closes, however it trickles
// in, while the trickling keeps each connection active.
TEST_P(PortalFront, LateHeadsGet408AndClose) {
  const auto portal = start();
  const std::string line = keyed("GET /rest/v1/sites");
  const auto byteOf = [](std::string text) {
    return [text](std::size_t at) { return at < text.size() ? text.substr(at, 1) : ""; };
  };
  const struct {
    const char* what;
    std::string first;  // sent at once (a whole request is answered first)
    std::function<std::string(std::size_t)> piece;  // then the at'th piece, every `every`
    std::chrono::milliseconds every;
  } cases[] = {
      {"header lines, one a second", "GET /rest/v1/sites HTTP/1.1\r\n",
       [](std::size_t at) { return "X-Slow-" + std::to_string(at) + ": 1\r\n"; }, 1000ms},
      {"the request line, a byte every half second", "", byteOf(line), 500ms},
      {"the next head on a kept-alive connection", line + "\r\n", byteOf(line), 500ms},
  };
  Bystander bystander(*this);
  std::vector<std::thread> clients;
  std::vector<std::string> answers(std::size(cases));
  std::vector<Clock::duration> took(std::size(cases));
  std::vector<char> closed(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    clients.emplace_back([&, i] {
      const auto& c = cases[i];
      const auto client = connect();
      client->send(c.first);
      // The next head's time runs from the first request's answer.
      if (c.first.ends_with("\r\n\r\n")) {
        EXPECT_EQ(statusOf(client->answer(1s)), 200) << c.what;
      }
      const auto from = Clock::now();
      std::string got;
      for (std::size_t at = 0; !client->closed() && Clock::now() - from < limits::kHeadTime + 5s;
           ++at) {
        client->send(c.piece(at));
        got += client->answer(c.every);
      }
      answers[i] = got;
      took[i] = Clock::now() - from;
      closed[i] = client->closed();
    });
  }
  for (auto& t : clients) t.join();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(statusOf(answers[i]), 408) << cases[i].what << ": " << answers[i];
    EXPECT_NE(answers[i].find("\"reason\":\"request_timeout\""), std::string::npos)
        << cases[i].what;
    EXPECT_TRUE(closed[i]) << cases[i].what;
    EXPECT_GE(took[i], limits::kHeadTime - 1s) << cases[i].what;
    EXPECT_LT(took[i], limits::kHeadTime + 2s) << cases[i].what;
  }
  bystander.expectServed("trickling heads");
}

// The answers HTTP clients and tools rely on.
TEST_P(PortalFront, AnswersAsHttpClientsExpect) {
  const auto portal = start();
  const std::string close = "Connection: close\r\n";
  const std::string gzipBody = contentEncoded("gzip", R"({"url":"https://example.com/in"})");
  const struct {
    const char* what;
    std::string request;
    int status;  // of the final answer
    std::vector<std::string> has = {}, lacks = {};
  } cases[] = {
      {"a POST without Content-Length has an empty body",
       keyed("POST /rest/v1/webhook_endpoints/webhook-endpoint-3/enable") + close + "\r\n", 200},
      {"a PUT without Content-Length has an empty body",
       keyed("PUT /rest/v1/tenant_memberships/tenant-membership-1/regenerate_pin_code") + close +
           "\r\n",
       200},
      {"401 names the scheme",
       "GET /rest/v1/sites HTTP/1.1\r\nHost: x\r\n" + close + "\r\n",
       401,
       {"\r\nWWW-Authenticate: Bearer\r\n"}},
      {"405 names the methods",
       keyed("DELETE /rest/v1/webhook_endpoints") + close + "\r\n",
       405,
       {"\r\nAllow: GET, POST, HEAD, OPTIONS\r\n", "\"reason\":\"method_not_allowed\""}},
      {"OPTIONS names the methods",
       keyed("OPTIONS /rest/v1/webhook_endpoints") + close + "\r\n",
       204,
       {"\r\nAllow: GET, POST, HEAD, OPTIONS\r\n"}},
      {"Range is ignored",
       "GET /openapi.yaml HTTP/1.1\r\nHost: x\r\nRange: bytes=0-9\r\n" + close + "\r\n",
       200,
       {"openapi:"},
       {"Content-Range"}},
      {"Expect: 100-continue on the open description",
       "GET /openapi.yaml HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n" + close + "\r\n",
       200,
       {"openapi:"}},
      {"Expect: 100-continue without the key gets the 401 only",
       "POST /rest/v1/webhook_endpoints HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
       "Content-Length: 2\r\n\r\n",
       401,
       {},
       {"100 Continue"}},
      {"an unknown method is refused before its body",
       keyed("PRI /rest/v1/webhook_endpoints") + "Content-Length: 1000000\r\n\r\n",
       405,
       {"\r\nAllow: GET, POST, HEAD, OPTIONS\r\n"}},
      {"an unknown path is refused before its body",
       keyed("POST /rest/v1/nowhere") + "Content-Length: 1000000\r\n\r\n",
       404,
       {"\"reason\":\"route_not_found\""}},
      {"a body encoding the portal does not read",
       keyed("POST /rest/v1/webhook_endpoints") +
           "Content-Encoding: br\r\nContent-Length: 2\r\n\r\n{}",
       415},
      {"a gzip body is decoded",
       keyed("POST /rest/v1/webhook_endpoints") + close +
           "Content-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: " +
           std::to_string(gzipBody.size()) + "\r\n\r\n" + gzipBody,
       201,
       {"\"url\":\"https://example.com/in\""}},
      {"HEAD answers the head of a GET",
       keyed("HEAD /rest/v1/sites?per_page=1") + close + "\r\n",
       200,
       {"\r\nX-Next-Page: 2\r\n"},
       {"\"id\""}},
  };
  for (const auto& c : cases) {
    const auto client = connect();
    client->send(c.request);
    // The refusals before a body come while the client still owes it.
    const std::string answer = client->answer(2s);
    EXPECT_EQ(lastStatus(answer), c.status) << c.what << "\n" << answer.substr(0, 300);
    for (const auto& s : c.has) EXPECT_NE(answer.find(s), std::string::npos) << c.what << ": " << s;
    for (const auto& s : c.lacks)
      EXPECT_EQ(answer.find(s), std::string::npos) << c.what << ": " << s;
  }
  // A keyed client that asks before sending its body gets 100 Continue before it sends it.
  const auto asking = connect();
  asking->send(
      keyed("POST /rest/v1/webhook_endpoints") +
      "Content-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n");
  EXPECT_EQ(asking->answer(1s), "HTTP/1.1 100 Continue\r\n\r\n");
}

// Past the connections it serves, a client gets 503 (once its head is in) instead of a bare
// close, and the portal serves again as soon as connections end.
TEST_P(PortalFront, ConnectionsPastTheLimitGet503) {
  const auto portal = start();
  std::vector<std::unique_ptr<RawClient>> held;
  for (std::size_t i = 0; i < limits::kConnections; ++i) {
    held.push_back(connect());
    ASSERT_TRUE(held.back()->connected()) << i;
  }
  const std::string page = keyed("GET /rest/v1/sites?per_page=1") + "Connection: close\r\n\r\n";
  const auto late = connect();
  late->send(page);
  const std::string answer = late->answer(2s);
  EXPECT_EQ(statusOf(answer), 503) << answer;
  EXPECT_NE(answer.find("The portal serves too many connections; try again"), std::string::npos);
  held.clear();
  int status = 0;
  for (const auto until = Clock::now() + 1s; status != 200 && Clock::now() < until;) {
    const auto again = connect();
    again->send(page);
    status = statusOf(again->answer(1s));
  }
  EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace tolvane::testing
