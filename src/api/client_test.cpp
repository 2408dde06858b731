/*
 * Checks how clients are built and how an operation treats its editors and its doer, without a
 * network. Requests end in a FakeDoer, which keeps what was sent and gives back a prepared
 * response or error. The editors write their names to a log owned by the test, so the log shows
 * which ones ran and in what order, while the doer's list shows whether a request left at all.
 */
#include "api/client.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/fake_doer_test_util.h"

namespace tolvane::api {
namespace {

using testing::FakeDoer;

// Holds the log by reference, so the log must outlive each client or call that uses the editor.
// The name goes to both log and header, to show that the editor ran and that its change reached
// the request.
RequestEditorFn appendHeader(std::vector<std::string>& log, std::string name) {
  return [&log, name](const Context&, http::Request& r) {
    log.push_back(name);
    r.headers.add("X-Editor", name);
    return Status::success();
  };
}

// Logs before it refuses, so a test can tell an editor that ran and failed from one that was never
// reached.
RequestEditorFn failing(std::vector<std::string>& log, std::string name) {
  return [&log, name](const Context&, http::Request&) -> Status {
    log.push_back(name);
    return Error::plain(name + " refused");
  };
}

Client clientWith(std::shared_ptr<FakeDoer> doer, std::vector<ClientSetupFn> more = {},
                  std::string server = "https://portal.example/") {
  // The doer goes in first, so an option in `more` that sets another one would win.
  more.insert(more.begin(), WithHTTPClient(doer));
  auto client = NewClient(std::move(server), more);
  // EXPECT is needed here because ASSERT returns without a value, which does not compile in a
  // function returning a Client.
  EXPECT_TRUE(client.ok());
  return std::move(client).value();
}

TEST(NewClient, EndsTheServerInOneSlashOnlyWhenItLacksOne) {
  struct Case {
    std::string given, server;
  };
  for (const auto& c : std::vector<Case>{
           {"https://h/base", "https://h/base/"},
           {"https://h/base/", "https://h/base/"},
           {"https://h/base//", "https://h/base//"},
           {"https://h", "https://h/"},
           {"", "/"},
       }) {
    auto client = NewClient(c.given, {WithHTTPClient(std::make_shared<FakeDoer>())});
    ASSERT_TRUE(client.ok()) << c.given;
    EXPECT_EQ(client->Server, c.server) << c.given;
  }
}

TEST(NewClient, FirstFailingOptionEndsConstruction) {
  // Set only by the second option, so it stays false when the first error ends the loop.
  bool laterRan = false;
  auto client =
      NewClient("https://h", {[](Client&) -> Status { return Error::plain("bad option"); },
                              [&](Client&) {
                                laterRan = true;
                                return Status::success();
                              }});
  ASSERT_FALSE(client.ok());
  EXPECT_EQ(client.error().msg, "bad option");
  EXPECT_FALSE(laterRan);
}

TEST(NewClient, DefaultsToAPlatformDoer) {
  auto client = NewClient("https://h");
  ASSERT_TRUE(client.ok());
  EXPECT_NE(client->Client, nullptr);
}

TEST(NewClientWithResponses, ReachesTheClientThroughItsInterface) {
  auto doer = std::make_shared<FakeDoer>();
  auto wrapped = NewClientWithResponses("https://h/api", {WithHTTPClient(doer)});
  ASSERT_TRUE(wrapped.ok());
  ASSERT_TRUE(wrapped->ClientInterface->GetRestV1AccountsId(Context{}, "a1").ok());
  ASSERT_EQ(doer->sent.size(), 1u);
  // The given server has no final slash, so this URL shows both that one was added and that the
  // base path "api" was kept.
  EXPECT_EQ(doer->sent[0].url, "https://h/api/rest/v1/accounts/a1");

  auto failed =
      NewClientWithResponses("https://h", {[](Client&) -> Status { return Error::plain("no"); }});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().msg, "no");
}

TEST(Operation, RunsClientEditorsThenPerCallEditorsInOrder) {
  auto doer = std::make_shared<FakeDoer>();
  std::vector<std::string> log;
  Client client = clientWith(doer, {WithRequestEditorFn(appendHeader(log, "client1")),
                                    WithRequestEditorFn(appendHeader(log, "client2"))});

  auto response = client.GetRestV1SitesId(Context{}, "s1",
                                          {appendHeader(log, "call1"), appendHeader(log, "call2")});

  ASSERT_TRUE(response.ok());
  EXPECT_EQ(log, (std::vector<std::string>{"client1", "client2", "call1", "call2"}));
  ASSERT_EQ(doer->sent.size(), 1u);
  // The header values repeat the log's order, which proves that all four editors worked on the
  // same request, the one that was sent.
  EXPECT_EQ(doer->sent[0].headers.values("X-Editor"),
            (std::vector<std::string>{"client1", "client2", "call1", "call2"}));
}

TEST(Operation, FailingEditorStopsTheChainAndSendsNothing) {
  auto doer = std::make_shared<FakeDoer>();
  std::vector<std::string> log;
  Client client = clientWith(doer, {WithRequestEditorFn(failing(log, "client"))});

  auto response = client.GetRestV1Accounts(Context{}, nullptr, {appendHeader(log, "call")});

  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().msg, "client refused");
  // The per-call editor is missing from the log: the client's editor runs first, and its refusal
  // ends the chain.
  EXPECT_EQ(log, std::vector<std::string>{"client"});
  EXPECT_TRUE(doer->sent.empty());

  // The log is shared by both halves, so the first half's entry has to go. The doer is shared too,
  // and its list must still be empty at the end.
  log.clear();
  Client plain = clientWith(doer);
  auto perCall = plain.GetRestV1Accounts(Context{}, nullptr,
                                         {failing(log, "first"), appendHeader(log, "second")});
  ASSERT_FALSE(perCall.ok());
  EXPECT_EQ(perCall.error().msg, "first refused");
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  EXPECT_TRUE(doer->sent.empty());
}

TEST(Operation, BuilderErrorRunsNoEditorAndSendsNothing) {
  auto doer = std::make_shared<FakeDoer>();
  std::vector<std::string> log;
  Client client =
      clientWith(doer, {WithRequestEditorFn(appendHeader(log, "client"))}, "http://h/%zz/");

  auto response = client.GetRestV1SitesId(Context{}, "s1", {appendHeader(log, "call")});

  ASSERT_FALSE(response.ok());
  EXPECT_NE(response.error().msg.find("%zz"), std::string::npos) << response.error().msg;
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(doer->sent.empty());
}

TEST(Operation, ErrorStatusIsAResponseAndTransportErrorsPassUnchanged) {
  // A 500 still counts as a successful result, so callers have to look at the status themselves.
  auto doer = std::make_shared<FakeDoer>(http::Response{500, "500 Internal Server Error", {}, "x"});
  Client client = clientWith(doer);
  auto response = client.GetRestV1SitesId(Context{}, "s1");
  ASSERT_TRUE(response.ok());
  EXPECT_EQ(response->status, 500);

  auto broken = std::make_shared<FakeDoer>(Error::plain("connection refused"));
  Client offline = clientWith(broken);
  auto failed = offline.GetRestV1SitesId(Context{}, "s1");
  ASSERT_FALSE(failed.ok());
  // The full message is compared, so even a prefix added on the way up would fail the test.
  EXPECT_EQ(failed.error().msg, "connection refused");
}

}  // namespace
}  // namespace tolvane::api
