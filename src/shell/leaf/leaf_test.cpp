/*
 * Drives runLeaf and runList through a small command tree whose operation is a fake. A test
 * scripts the answers first, then hands an argument list to `run`, which executes the tree; the
 * chosen action takes the whole road and ends in the fake. Afterwards the test looks at the
 * returned status, the calls the fake recorded and the text in the output buffer. Calls and output
 * add up over the runs of one test unless it resets them.
 */
#include "shell/leaf/leaf.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shell/flags/flags.h"
#include "shell/paging/paging.h"

namespace tolvane::shell {
namespace {

// What one operation call received.
struct Seen {
  std::optional<int32_t> page;
  std::string server;   // of the client the road built
  std::string sentUrl;  // after the per-call editors
  std::size_t editors = 0;
};

// Stands in for the operation: records the call and answers the next scripted response.
class FakeOperation {
 public:
  void answer(Result<http::Response> r) { answers_.push_back(std::move(r)); }
  const std::vector<Seen>& calls() const { return calls_; }

  // A call is recorded only once every editor has succeeded, so a failing editor leaves calls() as
  // it was; that is how a test can tell that nothing was sent.
  Result<http::Response> operator()(api::ClientInterface& api, std::optional<int32_t> page,
                                    const api::RequestEditorFns& editors) {
    Seen seen{page, {}, "http://portal.test/rest/v1/things?per_page=5", editors.size()};
    // For any other implementation of the interface the server stays empty, and the comparison
    // with the expected URL fails.
    if (auto* client = dynamic_cast<api::Client*>(&api)) seen.server = client->Server;
    http::Request request{"GET", seen.sentUrl, {}, std::nullopt};
    for (const auto& editor : editors) {
      if (Status s = editor(api::Context{}, request); !s) return s.error();
    }
    seen.sentUrl = request.url;
    calls_.push_back(seen);
    // The current call is already counted, so call n takes answer n. With one answer scripted, a
    // second call finds 2 > 1 and gets the error.
    if (calls_.size() > answers_.size()) return Error::plain("no answer scripted");
    return answers_[calls_.size() - 1];
  }

 private:
  std::vector<Result<http::Response>> answers_;
  std::vector<Seen> calls_;
};

// An empty nextPage leaves the header out, which is how the last page of an --all run is scripted.
http::Response answer(int status, std::string body, std::string nextPage = "") {
  http::Response r;
  r.status = status;
  r.body = std::move(body);
  if (!nextPage.empty()) r.headers.set("X-Next-Page", nextPage);
  return r;
}

// tool get <id> / tool list: leaves taking the road with a fake operation; the API URL and
// key come from the run's configuration, output goes to the run's buffer.
class Road : public ::testing::Test {
 protected:
  Road() : run_(out_, err_), root_("tool") {
    root_.setOutput(out_);
    root_.setErrorOutput(err_);
    // The keys come from the flags here; a variable left in the environment must not fill in.
    unsetenv("TOLVANE_API_URL");
    unsetenv("TOLVANE_API_KEY");
    // Two trailing slashes go in; the server check further down expects the client to hold just
    // one.
    run_.config.flags = {"http://portal.test//", "k"};

    // The action's copy of this pointer keeps the leaf, and so the storage of its flags, alive
    // after the constructor returns.
    auto get = std::make_shared<Leaf<std::optional<time::Time>>>(
        root_.addCommand(std::make_unique<cli::Command>("get <id>")));
    get->command().setExactArgs(1);
    optTime(get->bindings, get->record, "since", "since");
    get->command().setAction([this, get](cli::Command&, const std::vector<std::string>&) {
      return runLeaf(
          run_, *get,
          [this](api::ClientInterface& api, const api::Context&, api::RequestEditorFns editors) {
            return op_(api, std::nullopt, editors);
          });
    });

    auto list = std::make_shared<Leaf<std::optional<int32_t>>>(
        root_.addCommand(std::make_unique<cli::Command>("list")));
    optInt32(list->bindings, list->record, "page", "Page number");
    listFlags(list->command(), list->raw, true);
    list->command().setAction([this, list](cli::Command&, const std::vector<std::string>&) {
      // Capturing `list` by reference is enough here: runList makes all its calls before it
      // returns, while the action's own copy still exists.
      return runList(run_, *list,
                     [this, &list](api::ClientInterface& api, const api::Context&,
                                   std::optional<int32_t> page, api::RequestEditorFns editors) {
                       // As the generated lambdas do: the page under --all replaces the bound one.
                       return op_(api, page ? page : list->record, editors);
                     });
    });
  }

  Status run(const std::vector<std::string>& args) { return cli::execute(root_, args); }
  void withoutKey() { run_.config.flags.apiKey.reset(); }
  void withoutURL() { run_.config.flags.apiURL.reset(); }

  FakeOperation op_;
  std::ostringstream out_;

 private:
  std::ostringstream err_;
  // Built from both streams, so they are declared before it; destruction runs in reverse order, so
  // they also outlive it and the command tree.
  RunContext run_;
  cli::Command root_;
};

// The URL is missing and the timestamp is bad. Getting the timestamp's message shows that the
// bindings run before the configuration is loaded.
TEST_F(Road, BindingErrorEndsTheRunBeforeTheConfiguration) {
  withoutURL();
  Status s = run({"get", "x", "--since", "soon"});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().msg, R"(--since: "soon" is not an RFC 3339 timestamp)");
  EXPECT_TRUE(op_.calls().empty());
}

TEST_F(Road, ConfigurationErrorIsReturnedUnchanged) {
  withoutKey();
  Status s = run({"list"});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().msg,
            "api_key is required (set TOLVANE_API_KEY or api_key in ~/.tolvane-cli.yaml)");
  EXPECT_TRUE(op_.calls().empty());
}

TEST_F(Road, OneCallWithTheConfiguredClientAndOnePassthroughEditor) {
  op_.answer(answer(200, R"({"b":1,"a":"<"})"));
  ASSERT_TRUE(run({"get", "x"}).ok());
  ASSERT_EQ(op_.calls().size(), 1u);
  EXPECT_EQ(op_.calls()[0].server, "http://portal.test/");
  EXPECT_EQ(op_.calls()[0].editors, 1u);
  // No --filter or --sort on this command: the query stays as built.
  EXPECT_EQ(op_.calls()[0].sentUrl, "http://portal.test/rest/v1/things?per_page=5");
  // The rendered answer has its keys sorted, two spaces of indentation and "<" written as an
  // escape.
  EXPECT_EQ(out_.str(), "{\n  \"a\": \"\\u003c\",\n  \"b\": 1\n}\n");
}

TEST_F(Road, FailuresOfTheCallAndErrorAnswers) {
  op_.answer(Error::plain("connection refused"));
  Status transport = run({"get", "x"});
  ASSERT_FALSE(transport.ok());
  EXPECT_EQ(transport.error().msg, "connection refused");
  // A call that brought no answer sets no exit code, unlike the 404 below, which sets 4.
  EXPECT_FALSE(transport.error().exitCode.has_value());

  op_.answer(answer(404, R"({"message":"no such thing"})"));
  Status missing = run({"list"});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().msg, "API error 404: no such thing");
  EXPECT_EQ(missing.error().exitCode, 4);

  // The filter is rejected in the per-call editor, so the fake does not get as far as missing a
  // third answer.
  Status editor = run({"list", "--filter", "oops"});
  ASSERT_FALSE(editor.ok());
  EXPECT_EQ(editor.error().msg, R"(--filter "oops": expected <field>_<predicate>=<value>)");
  EXPECT_EQ(op_.calls().size(), 2u);  // the editor stopped the third before it was sent
  EXPECT_EQ(out_.str(), "");
}

TEST_F(Road, ListWithoutAllMakesOneRequestWithTheBoundPage) {
  // An explicit --all=false must act as if the flag were absent.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list", "--page", "7"}, {"list", "--all=false", "--page", "7"}}) {
    FakeOperation fresh;
    // The actions reach op_ through the fixture, so this assignment clears the recorded calls and
    // the old answers for the next round.
    op_ = fresh;
    out_.str("");
    op_.answer(answer(200, "[1]", "2"));  // X-Next-Page means nothing here
    ASSERT_TRUE(run(args).ok());
    ASSERT_EQ(op_.calls().size(), 1u);
    EXPECT_EQ(op_.calls()[0].page, 7);
    EXPECT_EQ(out_.str(), "[\n  1\n]\n");
  }
}

// The bound page 7 plays no part under --all: the pages are 1 and then 2, and the second answer
// ends the loop by having no X-Next-Page.
TEST_F(Road, ListWithAllStartsAtPageOneAndGivesEveryPageItsEditor) {
  op_.answer(answer(200, R"([{"id":1}])", "2"));
  op_.answer(answer(200, R"([{"id":2}])"));
  ASSERT_TRUE(run({"list", "--all", "--page", "7", "--sort", "id desc"}).ok());
  ASSERT_EQ(op_.calls().size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(op_.calls()[i].page, static_cast<int32_t>(i + 1));
    EXPECT_EQ(op_.calls()[i].editors, 1u);
    // The sort joins the query that was already there, as q[s] in percent-encoding. Each page
    // needs it, or the pages would not be slices of one ordering.
    EXPECT_EQ(op_.calls()[i].sentUrl,
              "http://portal.test/rest/v1/things?per_page=5&q%5Bs%5D=id+desc");
  }
  EXPECT_EQ(out_.str(), "[\n  {\n    \"id\": 1\n  },\n  {\n    \"id\": 2\n  }\n]\n");
}

}  // namespace
}  // namespace tolvane::shell
