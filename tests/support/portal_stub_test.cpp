#include "tests/support/portal_stub.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace tolvane::testing {
namespace {

// Sends `bytes` on a fresh connection and returns everything received until the server
// closes it (or 5 s pass).
std::string exchange(int port, const std::string& bytes) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  // The limit applies to each recv: when the server stays silent that long, recv returns -1 and
  // the loop ends with whatever has arrived.
  timeval limit{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // MSG_NOSIGNAL turns a send to a closed connection into a failed expectation instead of a
  // SIGPIPE that would end the test process.
  EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) got.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return got;
}

TEST(PortalStub, RecordsRequestsAsSentAndKeepsTheConnection) {
  PortalStub stub;
  stub.on("GET", "/rest/v1/sites/a%2Fb", {.status = 200, .body = "[1]"});
  stub.on("*", "/rest/v1/x", {.status = 201, .headers = {{"X-Next-Page", "2"}}, .body = "ok"});

  // Both requests leave in one send, so the stub must keep the bytes that follow the first head
  // for the second request. Content-Length 5 covers exactly {"a"}.
  std::string got = exchange(stub.port(),
                             "GET /rest/v1/sites/a%2Fb?q%5Bs%5D=id+desc&b=%2B HTTP/1.1\r\n"
                             "Host: h\r\nAuthorization: Bearer k\r\nX-Dup: 1\r\nx-dup: 2\r\n\r\n"
                             "PUT /rest/v1/x HTTP/1.1\r\nContent-Length: 5\r\n"
                             "Connection: close\r\n\r\n{\"a\"}");

  // Scripted headers come before the added Content-Length, and nothing else is inserted, so even
  // one extra default header would fail here.
  EXPECT_EQ(got,
            "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n[1]"
            "HTTP/1.1 201 Created\r\nX-Next-Page: 2\r\nContent-Length: 2\r\n\r\nok");
  std::vector<RecordedRequest> reqs = stub.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].target, "/rest/v1/sites/a%2Fb?q%5Bs%5D=id+desc&b=%2B");
  EXPECT_EQ(reqs[0].path(), "/rest/v1/sites/a%2Fb");
  EXPECT_EQ(reqs[0].rawQuery(), "q%5Bs%5D=id+desc&b=%2B");
  using Fields = std::vector<std::pair<std::string, std::string>>;
  // Order, spelling and duplicates must survive: X-Dup and x-dup stay two entries.
  EXPECT_EQ(reqs[0].headers,
            (Fields{{"Host", "h"}, {"Authorization", "Bearer k"}, {"X-Dup", "1"}, {"x-dup", "2"}}));
  EXPECT_EQ(reqs[0].header("AUTHORIZATION"), "Bearer k");
  EXPECT_FALSE(reqs[0].hasHeader("Accept"));
  EXPECT_EQ(reqs[1].method, "PUT");
  EXPECT_EQ(reqs[1].body, "{\"a\"}");
  EXPECT_EQ(reqs[1].rawQuery(), "");
  EXPECT_EQ(reqs[0].connection, 1);
  EXPECT_EQ(reqs[1].connection, 1);
  EXPECT_EQ(stub.acceptedConnections(), 1);
}

TEST(PortalStub, ChoosesQueueThenRouteThenHandlerThenNotFound) {
  PortalStub stub;
  // The route is scripted before the queue entry, so "queued" winning below shows that precedence
  // does not follow the order of these calls.
  stub.on("GET", "/r", {.status = 200, .body = "route"});
  stub.enqueue({.status = 200, .body = "queued"});
  stub.handle([](const RecordedRequest& req) {
    return StubResponse{.status = 200, .body = "handler " + req.rawQuery()};
  });
  auto body = [&](const std::string& method, const std::string& target) {
    std::string got =
        exchange(stub.port(), method + " " + target + " HTTP/1.1\r\nConnection: close\r\n\r\n");
    return got.substr(got.find("\r\n\r\n") + 4);
  };
  EXPECT_EQ(body("GET", "/r"), "queued");
  // The single queue entry is spent by now, and "?x=1" plays no part in matching the route "/r".
  EXPECT_EQ(body("GET", "/r?x=1"), "route");
  EXPECT_EQ(body("POST", "/r"), "handler ");
  EXPECT_EQ(body("GET", "/other?p=2"), "handler p=2");

  PortalStub bare;
  std::string got = exchange(bare.port(), "DELETE /a?b HTTP/1.1\r\nConnection: close\r\n\r\n");
  // 34 is the length of the body: 23 characters up to and including the space after "for", plus 11
  // for "DELETE /a?b".
  EXPECT_EQ(got,
            "HTTP/1.1 404 Not Found\r\nContent-Length: 34\r\n\r\n"
            "no scripted answer for DELETE /a?b");
}

TEST(PortalStub, DecodesChunkedBodies) {
  PortalStub stub;
  // Chunks of 3 and 2 bytes give "abc" and "de"; the extension after ';' and the trailer after the
  // zero chunk must not leak into the body.
  exchange(stub.port(),
           "POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
           "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\nTrailer: x\r\n\r\n");
  ASSERT_EQ(stub.requestCount(), 1u);
  EXPECT_EQ(stub.requests()[0].body, "abcde");
}

TEST(PortalStub, WritesScriptedFaults) {
  PortalStub stub;
  // An empty reason differs from an absent one: the status line keeps the space after 200 with no
  // text behind it.
  stub.enqueue({.status = 200, .reason = "", .body = "whole"});
  stub.enqueue({.status = 299,
                .reason = "Fine",
                .body = "abc",
                .declaredLength = 10,
                .rawHeaderLines = {"no colon here"}});
  std::string got = exchange(
      stub.port(), "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\nGET /never HTTP/1.1\r\n\r\n");
  // The short body ends the connection, so the third request is never answered.
  EXPECT_EQ(got,
            "HTTP/1.1 200 \r\nContent-Length: 5\r\n\r\nwhole"
            "HTTP/1.1 299 Fine\r\nno colon here\r\nContent-Length: 10\r\n\r\nabc");
  // The unanswered third request is not recorded either.
  EXPECT_EQ(stub.requestCount(), 2u);
}

TEST(PortalStub, StopsPromptlyDuringAScriptedDelay) {
  auto start = std::chrono::steady_clock::now();
  // The thread and its result are declared outside the block because they outlive the stub.
  std::thread client;
  std::string got = "unset";
  {
    PortalStub stub;
    // The block must end while this delay is running, hence the wait for the request to be
    // recorded; leaving earlier could destroy the stub before the request arrived.
    stub.enqueue({.status = 200, .delayBeforeHeaders = std::chrono::seconds(30)});
    int port = stub.port();
    client = std::thread([&got, port] { got = exchange(port, "GET / HTTP/1.1\r\n\r\n"); });
    while (stub.requestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  client.join();  // the stub closed the connection without an answer
  EXPECT_EQ(got, "");
  // `exchange` gives up after 5 s of silence, so a client that merely timed out fails this check
  // as well.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace tolvane::testing
