/*
 * Runs the libcurl doer against a stub server on this machine and checks both ends: the requests
 * the stub recorded, and the response or error text that `Do` returned. A test first queues an
 * answer or routes one by method and path, then calls `Do`, then reads the stub's log. Loops that
 * expect a single request per turn clear that log first. The fixture serves the plain HTTP tests,
 * while the TLS tests build their own stubs and point SSL_CERT_FILE at the stub's CA. Many checks
 * compare whole messages, so rewording an error in the doer or in the redirect loop shows up here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/http/client_headers.h"
#include "platform/http/http.h"
#include "tests/support/content_encoding.h"
#include "tests/support/portal_stub.h"
#include "tests/support/scoped_env.h"

namespace tolvane::http {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using tolvane::testing::PortalStub;
using tolvane::testing::RecordedRequest;
using tolvane::testing::ScopedEnv;
using tolvane::testing::StubResponse;

// The error tests look for a fragment of this value in messages, to show that request headers do
// not leak into them.
constexpr char kKey[] = "Bearer s3cret-key";

// GoogleTest builds a new fixture for each test, so queued answers, routes and logged requests do
// not carry over. The proxy exemption is declared first and therefore outlives the stub.
class CurlDoerTest : public ::testing::Test {
 protected:
  // Requests to the stub must not detour through a proxy of the machine.
  ScopedEnv noProxy_{"no_proxy", "127.0.0.1,localhost"};
  PortalStub stub_;

  // Returns a body-less request by value; tests then change its method, body or headers without
  // affecting later ones.
  Request get(const std::string& path) {
    Request r{"GET", stub_.baseUrl() + path, {}, std::nullopt};
    r.headers.set("Authorization", kKey);
    r.headers.set("Accept", "application/json");
    return r;
  }
  // ASSERT macros cannot be used in a function that returns a value, so a wrong count is recorded
  // with EXPECT and the test goes on. The empty record keeps that path from indexing an empty
  // vector.
  RecordedRequest only() {
    std::vector<RecordedRequest> reqs = stub_.requests();
    EXPECT_EQ(reqs.size(), 1u);
    return reqs.empty() ? RecordedRequest{} : reqs[0];
  }
};

TEST_F(CurlDoerTest, SendsTheRequestAsGiven) {
  struct Case {
    std::string method;
    std::optional<std::string> body;
    std::string wantContentLength;  // "" for none
  };
  // POST and PUT without a body must still announce a length of 0, while GET and DELETE announce
  // none. The JSON body `{"name":"n"}` is 12 bytes long.
  const Case cases[] = {
      {"GET", std::nullopt, ""}, {"DELETE", std::nullopt, ""}, {"POST", "{\"name\":\"n\"}", "12"},
      {"PUT", "{}", "2"},        {"POST", std::nullopt, "0"},  {"PUT", std::nullopt, "0"},
  };
  auto doer = newCurlDoer();
  for (const Case& c : cases) {
    stub_.clearRequests();
    // The escapes make any decoding on the way visible: `%2F` turned into a slash would split the
    // last path segment, and `+` or `%5B` would come back spelled differently.
    Request r = get("/portal/rest/v1/sites/s-42/areas/A%207%2F1?q%5Bs%5D=id+desc&include=a,b");
    r.method = c.method;
    r.body = c.body;
    if (c.body) r.headers.set("Content-Type", "application/json");
    Result<Response> resp = doer->Do(r);
    ASSERT_TRUE(resp.ok()) << resp.error().msg;

    RecordedRequest got = only();
    EXPECT_EQ(got.method, c.method);
    EXPECT_EQ(got.target,
              "/portal/rest/v1/sites/s-42/areas/A%207%2F1?q%5Bs%5D=id+desc&include=a,b");
    EXPECT_EQ(got.header("Authorization"), kKey);
    EXPECT_EQ(got.header("Accept"), "application/json");
    EXPECT_EQ(got.body, c.body.value_or(""));
    EXPECT_EQ(got.header("Content-Length"), c.wantContentLength) << c.method;
    EXPECT_EQ(got.header("Content-Type"), c.body ? "application/json" : "") << c.method;
    EXPECT_FALSE(got.hasHeader("Expect"));
  }
}

TEST_F(CurlDoerTest, ReturnsEveryStatusAsAResponse) {
  // The answers are served in queue order to /a, /b and /c. The padded value must come back
  // trimmed, and the two spellings of Set-Cookie must be found under one name, in order of
  // arrival.
  stub_.enqueue({.status = 500,
                 .headers = {{"X-Next-Page", " 3 "}, {"Set-Cookie", "a"}, {"set-cookie", "b"}},
                 .body = "{\"message\":\"boom\"}"});
  stub_.enqueue({.status = 404, .reason = "Nowhere", .body = ""});
  // The reason is set to empty, yet the expected status text below still has the standard phrase.
  stub_.enqueue({.status = 204, .reason = ""});
  auto doer = newCurlDoer();

  // A 500 is a completed exchange, so the result is ok and judging the status is left to the
  // caller; errors are kept for exchanges that fail.
  Result<Response> r = doer->Do(get("/a"));
  ASSERT_TRUE(r.ok()) << r.error().msg;
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->statusText, "500 Internal Server Error");
  EXPECT_EQ(r->body, "{\"message\":\"boom\"}");
  EXPECT_EQ(r->headers.get("x-next-page"), "3");
  EXPECT_EQ(r->headers.values("Set-Cookie"), (std::vector<std::string>{"a", "b"}));

  r = doer->Do(get("/b"));
  ASSERT_TRUE(r.ok()) << r.error().msg;
  EXPECT_EQ(r->statusText, "404 Nowhere");

  r = doer->Do(get("/c"));
  ASSERT_TRUE(r.ok()) << r.error().msg;
  EXPECT_EQ(r->statusText, "204 No Content");
  EXPECT_EQ(r->body, "");
}

TEST_F(CurlDoerTest, ReusesOneConnectionForEveryRequest) {
  stub_.on("GET", "/page", {.status = 200, .body = "[1,2]"});
  // One doer must serve the whole loop: it holds a single curl handle, and resetting that between
  // requests keeps the connection pool. A new doer per turn would open five connections.
  auto doer = newCurlDoer({.timeout = seconds(30)});
  for (int i = 0; i < 5; ++i) {
    Result<Response> r = doer->Do(get("/page"));
    ASSERT_TRUE(r.ok()) << r.error().msg;
    EXPECT_EQ(r->body, "[1,2]");
  }
  EXPECT_EQ(stub_.requestCount(), 5u);
  EXPECT_EQ(stub_.acceptedConnections(), 1);
}

TEST_F(CurlDoerTest, TransportFailuresAreErrorsNamingMethodAndUrl) {
  struct Case {
    std::string name;
    StubResponse answer;
    std::string wantInMessage;
  };
  // In the truncated case the stub announces 10 bytes and sends the 3 of "abc", which leaves the 7
  // named in the message.
  const Case cases[] = {
      {"reset", {.reset = true}, "Connection reset by peer"},
      {"truncated", {.body = "abc", .declaredLength = 10}, "7 bytes remaining"},
      {"header without colon",
       {.body = "x", .rawHeaderLines = {"no colon here"}},
       "Header without colon"},
      {"header name with a space",
       {.body = "x", .rawHeaderLines = {"Bad Name: x"}},
       "malformed header line \"Bad Name: x\""},
  };
  auto doer = newCurlDoer({.timeout = seconds(10)});
  for (const Case& c : cases) {
    stub_.enqueue(c.answer);
    Result<Response> r = doer->Do(get("/x?y=1"));
    ASSERT_FALSE(r.ok()) << c.name;
    // The method and URL are put in front by the redirect loop, while the reason after the colon
    // comes from the transfer.
    EXPECT_THAT(r.error().msg, StartsWith("Get \"" + stub_.baseUrl() + "/x?y=1\": ")) << c.name;
    EXPECT_THAT(r.error().msg, HasSubstr(c.wantInMessage)) << c.name;
    EXPECT_THAT(r.error().msg, Not(HasSubstr("s3cret"))) << c.name;
  }
  // The doer is still usable after the failures.
  stub_.enqueue({.status = 200, .body = "fine"});
  Result<Response> r = doer->Do(get("/x"));
  ASSERT_TRUE(r.ok()) << r.error().msg;
  EXPECT_EQ(r->body, "fine");
}

TEST_F(CurlDoerTest, ConnectionRefusedHidesUserinfo) {
  // The inner scope destroys its stub before the request is sent, which leaves a port that was
  // valid a moment ago but has no listener.
  std::string closedUrl;
  {
    PortalStub gone;
    closedUrl = "http://user:pw@127.0.0.1:" + std::to_string(gone.port()) + "/rest/v1/sites";
  }
  Request r{"POST", closedUrl, {}, "{}"};
  r.headers.set("Authorization", kKey);
  Result<Response> resp = newCurlDoer()->Do(r);
  ASSERT_FALSE(resp.ok());
  // The host follows the scheme directly, so the user and password of the requested URL have been
  // dropped.
  EXPECT_THAT(resp.error().msg, StartsWith("Post \"http://127.0.0.1:"));
  EXPECT_THAT(resp.error().msg, HasSubstr("/rest/v1/sites\": "));
  // The first letter is left out so that both "Connect" and "connect" match, whichever wording
  // libcurl uses.
  EXPECT_THAT(resp.error().msg, HasSubstr("onnect"));
  EXPECT_THAT(resp.error().msg, Not(HasSubstr("pw")));
  EXPECT_THAT(resp.error().msg, Not(HasSubstr("s3cret")));
}

TEST_F(CurlDoerTest, TimeLimitCoversWaitingForHeadersAndBody) {
  // The limit is 1 s and the stub stalls for 5 s, once before the headers and once inside the
  // body, so the limit has to hold in both phases.
  auto doer = newCurlDoer({.timeout = seconds(1)});
  for (StubResponse slow : {StubResponse{.body = "late", .delayBeforeHeaders = seconds(5)},
                            StubResponse{.body = "[1,2,3,4]", .delayMidBody = seconds(5)}}) {
    stub_.enqueue(slow);
    auto start = std::chrono::steady_clock::now();
    Result<Response> r = doer->Do(get("/slow"));
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r.ok());
    EXPECT_THAT(r.error().msg, HasSubstr("timed out"));
    // The lower bound shows that the doer really waited for its limit, with 100 ms of slack; the
    // upper one shows that it did not sit out the stub's 5 s.
    EXPECT_GE(took, milliseconds(900));
    EXPECT_LT(took, milliseconds(3000));
  }
}

TEST_F(CurlDoerTest, RedirectsKeepAuthorizationOnlyOnTheSameHost) {
  stub_.on("POST", "/old", {.status = 303, .headers = {{"Location", "/new?x=1"}}});
  stub_.on("PUT", "/moved", {.status = 307, .headers = {{"Location", "/new"}}});
  stub_.on("GET", "/away",
           {.status = 302, .headers = {{"Location", stub_.baseUrlFor("localhost") + "/new"}}});
  // The wildcard is needed because the hops arrive here with different methods: the POST as a GET,
  // the PUT still as a PUT.
  stub_.on("*", "/new", {.status = 200, .headers = {{"X-Hop", "final"}}, .body = "landed"});
  auto doer = newCurlDoer({.timeout = seconds(10)});

  Request post = get("/old");
  post.method = "POST";
  post.body = "{\"a\":1}";
  post.headers.set("Content-Type", "application/json");
  Result<Response> r = doer->Do(post);
  ASSERT_TRUE(r.ok()) << r.error().msg;
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "landed");
  // Comparing the complete list shows that nothing from the 303 answer, such as its Location, is
  // mixed into the final response.
  EXPECT_EQ(r->headers.all(),
            (std::vector<Headers::Field>{{"X-Hop", "final"}, {"Content-Length", "6"}}));
  std::vector<RecordedRequest> reqs = stub_.requests();
  ASSERT_EQ(reqs.size(), 2u);
  // A 303 turns the POST into a GET, so the body and the Content-Type that described it must go
  // too. The 307 below must keep both method and body.
  EXPECT_EQ(reqs[1].method, "GET");
  EXPECT_EQ(reqs[1].target, "/new?x=1");
  EXPECT_EQ(reqs[1].body, "");
  EXPECT_FALSE(reqs[1].hasHeader("Content-Type"));
  EXPECT_EQ(reqs[1].header("Authorization"), kKey);

  stub_.clearRequests();
  Request put = get("/moved");
  put.method = "PUT";
  put.body = "{\"b\":2}";
  ASSERT_TRUE(doer->Do(put).ok());
  reqs = stub_.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[1].method, "PUT");
  EXPECT_EQ(reqs[1].body, "{\"b\":2}");
  EXPECT_EQ(reqs[1].header("Authorization"), kKey);

  stub_.clearRequests();
  r = doer->Do(get("/away"));
  ASSERT_TRUE(r.ok()) << r.error().msg;
  reqs = stub_.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].header("Authorization"), kKey);
  EXPECT_EQ(reqs[1].header("Host"), "localhost:" + std::to_string(stub_.port()));
  EXPECT_FALSE(reqs[1].hasHeader("Authorization"));
  // Leaving the host costs the request its credentials but not its ordinary headers.
  EXPECT_EQ(reqs[1].header("Accept"), "application/json");
}

TEST_F(CurlDoerTest, StopsAfterTenRedirects) {
  stub_.handle([](const RecordedRequest&) {
    return StubResponse{.status = 302, .headers = {{"Location", "/loop"}}};
  });
  Result<Response> r = newCurlDoer()->Do(get("/start"));
  ASSERT_FALSE(r.ok());
  // The message names /loop, the hop that failed, and not the /start that the caller asked for.
  // The 11 requests are the first one plus ten followed redirects.
  EXPECT_EQ(r.error().msg, "Get \"" + stub_.baseUrl() + "/loop\": stopped after 10 redirects");
  EXPECT_EQ(stub_.requestCount(), 11u);
}

// With no Location there is nowhere to go, so the loop hands the 302 and its body to the caller.
TEST_F(CurlDoerTest, RedirectWithoutLocationIsTheResponse) {
  stub_.enqueue({.status = 302, .body = "stay"});
  Result<Response> r = newCurlDoer()->Do(get("/x"));
  ASSERT_TRUE(r.ok()) << r.error().msg;
  EXPECT_EQ(r->status, 302);
  EXPECT_EQ(r->body, "stay");
}

TEST_F(CurlDoerTest, CapsTheBodySize) {
  // Chunk sizes are hexadecimal: 14 stands for the 20 bytes that follow, and the chunk of size 0
  // ends the body.
  const std::string chunked = "14\r\n" + std::string(20, 'x') + "\r\n0\r\n\r\n";
  // The first two answers announce a length above the limit, the second one 3 GiB, which does not
  // fit a signed 32-bit integer. The chunked answer announces none, so it is caught while bytes
  // are appended. The message must be the same each time.
  const StubResponse tooLarge[] = {
      {.body = std::string(20, 'x')},
      // Refused from the announced length, before the body arrives.
      {.body = "tiny", .declaredLength = std::size_t{3} << 30, .close = true},
      {.headers = {{"Transfer-Encoding", "chunked"}}, .body = chunked},
  };
  auto doer = newCurlDoer({.maxBodyBytes = 10});
  for (const auto& answer : tooLarge) {
    stub_.enqueue(answer);
    Result<Response> r = doer->Do(get("/big"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().msg,
              "Get \"" + stub_.baseUrl() + "/big\": response body exceeds the limit of 10 bytes");
  }
  // Ten bytes against a limit of 10 must pass: the limit itself is still allowed.
  stub_.enqueue({.body = std::string(10, 'y')});
  Result<Response> r = doer->Do(get("/fits"));
  ASSERT_TRUE(r.ok()) << r.error().msg;
  EXPECT_EQ(r->body, std::string(10, 'y'));
}

TEST_F(CurlDoerTest, DecodesEveryEncodingItOffersAndOnlyWhenOffered) {
  // Debian's libcurl decodes all four; a build without one must not offer it.
  ASSERT_EQ(acceptedEncodings(), "gzip, deflate, br, zstd");
  // The long run of spaces compresses well, so the encoded and decoded sizes differ widely and
  // swapping the two counters would fail the test.
  const std::string json = R"([{"id":"s-1","name":"Östra"}])" + std::string(5000, ' ');
  struct Case {
    const char* encoding;
    bool offered;
    const char* transferEncoding;  // nullptr: the body goes with its Content-Length
  };
  // Gzip comes three times: with a Content-Length, in chunks, and sent although the request did
  // not offer it.
  const Case cases[] = {
      {"gzip", true, nullptr}, {"deflate", true, nullptr}, {"br", true, nullptr},
      {"zstd", true, nullptr}, {"gzip", true, "chunked"},  {"gzip", false, nullptr},
  };
  auto doer = newCurlDoer();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.encoding) + (c.offered ? " offered" : " not offered"));
    const std::string encoded = tolvane::testing::contentEncoded(c.encoding, json);
    StubResponse answer{.headers = {{"Content-Encoding", c.encoding}}};
    if (c.transferEncoding == nullptr) {
      answer.body = encoded;
    } else {
      char size[32];
      std::snprintf(size, sizeof size, "%zx", encoded.size());
      answer.headers.push_back({"Transfer-Encoding", c.transferEncoding});
      // The parentheses matter: `size` is a char array, and adding a literal to it directly would
      // not compile.
      answer.body = size + ("\r\n" + encoded) + "\r\n0\r\n\r\n";
    }
    stub_.clearRequests();
    stub_.enqueue(answer);
    Request r = get("/sites");
    // This supplies the Accept-Encoding header, and its presence is what makes the doer decode.
    // Without it the encoded bytes reach the caller as they came.
    if (c.offered) addClientHeaders(r.headers);
    Result<Response> resp = doer->Do(r);
    ASSERT_TRUE(resp.ok()) << resp.error().msg;
    EXPECT_EQ(resp->headers.get("Content-Encoding"), c.encoding);
    const RecordedRequest sent = only();
    int offers = 0;
    // Counting by hand catches a duplicate that a lookup by name could hide, since the doer also
    // tells libcurl about the offer and the header must still go out once.
    for (const auto& [name, value] : sent.headers) offers += name == "Accept-Encoding";
    EXPECT_EQ(offers, c.offered ? 1 : 0);
    const auto exchange = doer->lastExchange();
    ASSERT_TRUE(exchange);
    if (c.offered) {
      EXPECT_EQ(sent.header("Accept-Encoding"), "gzip, deflate, br, zstd");
      EXPECT_EQ(resp->body, json);
      EXPECT_EQ(exchange->encoding, c.encoding);
      // This holds for the chunked answer too, so chunk sizes and their line breaks are not part
      // of the count.
      EXPECT_EQ(exchange->wireBytes, encoded.size());
      EXPECT_EQ(exchange->decodedBytes, json.size());
    } else {
      EXPECT_EQ(resp->body, encoded);
      // The response still has its Content-Encoding header, but the record stays empty because
      // nothing was decoded.
      EXPECT_EQ(exchange->encoding, "");
    }
  }
}

// The limit counts decoded bytes: a small body that inflates past it ends like any other
// body that is too large, after reading little more than the limit.
TEST_F(CurlDoerTest, CapsTheDecodedBodySize) {
  const std::size_t limit = 1 << 20;
  const std::string block(1 << 16, ' ');
  struct Case {
    std::size_t blocks;
    bool fits;
  };
  for (const Case c : {Case{1024, false}, Case{16, true}}) {  // 64 MiB; exactly the limit
    SCOPED_TRACE(c.blocks);
    const std::string bomb = tolvane::testing::contentEncoded("gzip", block, c.blocks);
    // Even the 64 MiB body travels in under 256 KiB, well below the 1 MiB limit, so a refusal can
    // come only from counting decoded bytes.
    ASSERT_LT(bomb.size(), std::size_t{256} << 10);
    stub_.enqueue({.headers = {{"Content-Encoding", "gzip"}}, .body = bomb});
    auto doer = newCurlDoer({.maxBodyBytes = limit});
    Request r = get("/bomb");
    addClientHeaders(r.headers);
    Result<Response> resp = doer->Do(r);
    if (c.fits) {
      ASSERT_TRUE(resp.ok()) << resp.error().msg;
      EXPECT_EQ(resp->body.size(), limit);
    } else {
      ASSERT_FALSE(resp.ok());
      EXPECT_EQ(resp.error().msg, "Get \"" + stub_.baseUrl() +
                                      "/bomb\": response body exceeds the limit of 1048576 bytes");
    }
  }
}

TEST_F(CurlDoerTest, RefusesRequestsItCannotSendSafely) {
  struct Case {
    Request request;
    std::string wantMessage;
  };
  Request injected = get("/x");
  // The CR LF would end the Authorization line and turn the rest into a header of its own.
  injected.headers.set("Authorization", "Bearer k\r\nX-Evil: 1");
  Request badName = get("/x");
  badName.headers.set("Bad Name", "v");
  // The expected texts also pin how messages are built: DELETE is written "Delete", and the user
  // and password vanish from the last URL. A path alone has no scheme, hence the empty quotes.
  const Case cases[] = {
      {injected,
       "Get \"" + stub_.baseUrl() + "/x\": invalid header field value for \"Authorization\""},
      {badName, "Get \"" + stub_.baseUrl() + "/x\": invalid header field name \"Bad Name\""},
      {Request{"GET", "/rest/v1/accounts", {}, std::nullopt},
       "Get \"/rest/v1/accounts\": unsupported protocol scheme \"\""},
      {Request{"DELETE", "ftp://h/x", {}, std::nullopt},
       "Delete \"ftp://h/x\": unsupported protocol scheme \"ftp\""},
      {Request{"GET", "http:///x", {}, std::nullopt}, "Get \"http:///x\": no Host in request URL"},
      {Request{"GET", "http://u:pw@h/%zz", {}, std::nullopt},
       "Get \"http://h/%zz\": invalid URL: invalid URL escape \"%zz\""},
  };
  auto doer = newCurlDoer();
  for (const Case& c : cases) {
    Result<Response> r = doer->Do(c.request);
    ASSERT_FALSE(r.ok()) << c.wantMessage;
    EXPECT_EQ(r.error().msg, c.wantMessage);
  }
  // The two header cases are the ones aimed at the stub, so this shows that headers are checked
  // before a request is sent.
  EXPECT_EQ(stub_.requestCount(), 0u);
}

TEST(CurlDoerTls, TrustsTheCaNamedBySslCertFile) {
  ScopedEnv noProxy("no_proxy", "127.0.0.1,localhost");
  PortalStub stub(PortalStub::Tls::On);
  stub.on("GET", "/cli/releases/latest.json", {.body = "{\"version\":\"1.22.0\"}"});
  // The doer is built before SSL_CERT_FILE is set, which works because the variable is read again
  // for each transfer.
  auto doer = newCurlDoer({.httpsOnly = true});
  Request manifest{"GET", stub.baseUrl() + "/cli/releases/latest.json", {}, std::nullopt};
  {
    ScopedEnv trust("SSL_CERT_FILE", stub.caFile().c_str());
    // The host name is verified as well as the chain, so the stub's certificate has to be accepted
    // under both names.
    for (const char* host : {"127.0.0.1", "localhost"}) {
      Request r = manifest;
      r.url = stub.baseUrlFor(host) + "/cli/releases/latest.json";
      Result<Response> resp = doer->Do(r);
      ASSERT_TRUE(resp.ok()) << resp.error().msg;
      EXPECT_EQ(resp->body, "{\"version\":\"1.22.0\"}");
    }
  }
  // The cast gives both list elements the type `const char*`; a bare nullptr would leave the
  // loop's list type undeducible.
  for (const char* caFile :
       {static_cast<const char*>(nullptr), "/etc/ssl/certs/ca-certificates.crt"}) {
    ScopedEnv trust("SSL_CERT_FILE", caFile);
    // A new doer has no pooled connection from the trusted requests, so it must go through a
    // handshake of its own.
    Result<Response> resp = newCurlDoer()->Do(manifest);
    ASSERT_FALSE(resp.ok());
    EXPECT_THAT(resp.error().msg, HasSubstr("SSL certificate problem"));
  }
  EXPECT_EQ(stub.requestCount(), 2u);  // the refused handshakes carried no request
}

TEST(CurlDoerTls, HttpsOnlyRefusesPlainHttpAndDowngradingRedirects) {
  ScopedEnv noProxy("no_proxy", "127.0.0.1,localhost");
  PortalStub plain;
  PortalStub secure(PortalStub::Tls::On);
  // Trusting the stub's CA lets the first hop succeed, so that the second request can fail only at
  // the redirect to plain HTTP.
  ScopedEnv trust("SSL_CERT_FILE", secure.caFile().c_str());
  secure.on("GET", "/asset", {.status = 302, .headers = {{"Location", plain.baseUrl() + "/x"}}});
  auto doer = newCurlDoer({.httpsOnly = true});

  Result<Response> r = doer->Do({"GET", plain.baseUrl() + "/x", {}, std::nullopt});
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.error().msg, HasSubstr("refusing a URL that is not https"));

  r = doer->Do({"GET", secure.baseUrl() + "/asset", {}, std::nullopt});
  ASSERT_FALSE(r.ok());
  // The URL is that of the redirect target: the https rule is applied to each hop before it is
  // sent, not just to the caller's URL.
  EXPECT_EQ(r.error().msg, "Get \"" + plain.baseUrl() + "/x\": refusing a URL that is not https");
  EXPECT_EQ(plain.requestCount(), 0u);
}

}  // namespace
}  // namespace tolvane::http
