/*
 * Checks the client factory by looking inside the client it returns and by sending one request to
 * a stub server. The inspection tests reach the server address and the editors through concrete(),
 * then run the editors by hand on an empty request. Tests of a single editor start from a request
 * that already carries headers, to show which values are replaced and which are kept.
 */
#include "client/client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http/client_headers.h"
#include "tests/support/portal_stub.h"

namespace tolvane::client {
namespace {

// The cast is to a reference, so a client of another type throws std::bad_cast and fails the test
// instead of yielding null.
const api::Client& concrete(const api::ClientWithResponses& c) {
  return dynamic_cast<const api::Client&>(*c.ClientInterface);
}

TEST(New, RemovesEveryTrailingSlashThenTheClientAddsOne) {
  struct Case {
    std::string apiUrl, server;
  };
  // "///" is stripped to an empty string, to which the client still adds its slash, giving "/".
  for (const auto& c : std::vector<Case>{
           {"https://h/base///", "https://h/base/"},
           {"https://h/base", "https://h/base/"},
           {"https://h", "https://h/"},
           {"https://h/", "https://h/"},
           {"///", "/"},
       }) {
    auto client = New(config::Config{c.apiUrl, "k"});
    ASSERT_TRUE(client.ok()) << c.apiUrl;
    EXPECT_EQ(concrete(client.value()).Server, c.server) << c.apiUrl;
  }
}

TEST(New, SendsThroughTheBearerAndClientHeaderEditors) {
  auto client = New(config::Config{"https://h", "secret"});
  ASSERT_TRUE(client.ok());
  const api::Client& c = concrete(client.value());
  ASSERT_NE(c.Client, nullptr);
  http::Request request;
  for (const auto& edit : c.RequestEditors) ASSERT_TRUE(edit(api::Context{}, request).ok());
  // The whole list is compared, so an extra header fails too.
  EXPECT_EQ(request.headers.all(),
            (std::vector<http::Headers::Field>{{"Authorization", "Bearer secret"},
                                               {"Accept", "application/json"},
                                               {"Accept-Encoding", "gzip, deflate, br, zstd"},
                                               {"User-Agent", http::userAgent()}}));
}

TEST(ClientHeaders, NameTheProgramAndItsPlatformAndKeepWhatTheRequestSetItself) {
  EXPECT_THAT(http::userAgent(), ::testing::MatchesRegex("tolvane-cli/[0-9]+\\.[0-9]+\\.[0-9]+.* "
                                                         "\\(linux/amd64\\)"));
  http::Request request;
  // Set in lower case and read back as "Accept-Encoding", so names must match without regard to
  // case.
  request.headers.set("accept-encoding", "identity");
  ASSERT_TRUE(ClientHeaders()(api::Context{}, request).ok());
  EXPECT_EQ(request.headers.values("Accept-Encoding"), std::vector<std::string>{"identity"});
  EXPECT_EQ(request.headers.values("User-Agent"), std::vector<std::string>{http::userAgent()});
}

TEST(Bearer, SetsBothHeadersReplacingEarlierValuesAndKeepsTheKeyAsConfigured) {
  http::Request request;
  request.headers.add("authorization", "Basic old");
  // Two values are added so that the single one expected below proves both were replaced.
  request.headers.add("Accept", "text/html");
  request.headers.add("Accept", "*/*");
  request.headers.add("X-Other", "kept");

  auto editor = Bearer(config::Config{"https://h", " my key "});
  ASSERT_TRUE(editor(api::Context{}, request).ok());

  // One space comes from the "Bearer " prefix and one from the key, whose own spaces are not
  // trimmed.
  EXPECT_EQ(request.headers.values("Authorization"), std::vector<std::string>{"Bearer  my key "});
  EXPECT_EQ(request.headers.values("Accept"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(request.headers.get("X-Other"), "kept");
}

TEST(New, RequestsReachTheServerUnderItsPathWithTheBearerHeaders) {
  testing::PortalStub stub;
  testing::StubResponse notFound;
  notFound.status = 404;
  notFound.body = "{}";
  stub.on("GET", "/portal/rest/v1/accounts/a%201", notFound);
  // "/portal//" becomes "/portal", the client adds one slash, and the id "a 1" is escaped to
  // "a%201", which gives the path the stub answers.
  auto client = New(config::Config{stub.baseUrl() + "/portal//", "k 1"});
  ASSERT_TRUE(client.ok());

  auto response = client->ClientInterface->GetRestV1AccountsId(api::Context{}, "a 1");

  // A 404 is an answer, not a transport error, so the result is ok and carries the status.
  ASSERT_TRUE(response.ok()) << response.error().msg;
  EXPECT_EQ(response->status, 404);
  ASSERT_EQ(stub.requestCount(), 1u);
  const auto request = stub.requests().at(0);
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/portal/rest/v1/accounts/a%201");
  EXPECT_EQ(request.header("Authorization"), "Bearer k 1");
  EXPECT_EQ(request.header("Accept"), "application/json");
  EXPECT_FALSE(request.hasHeader("Content-Type"));
}

}  // namespace
}  // namespace tolvane::client
