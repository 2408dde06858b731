// The operators' environment variables through the built program against the recording
// portal stand-in: the request trace and its curl line, retries, the time limit, the
// progress line of --all, and the page that lists them all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

// A space and a quote: the trace must hide it and the curl line must still carry it.
constexpr char kKey[] = "key '1";

// Plays an operator's session with the command-line program and judges it by exit status, stdout,
// stderr and the requests the PortalStub recorded. Most tests set the stub's answers first,
// through a handler or a queue, then build the run's environment here and call runCli. They read
// the recorded requests only after the run has ended, so order and count are final by then. Tests
// share no state, as each makes its own stub.
RunOptions configuredFor(const PortalStub& stub, std::map<std::string, std::string> extra = {}) {
  RunOptions opts;
  opts.env["TOLVANE_API_URL"] = stub.baseUrl();
  opts.env["TOLVANE_API_KEY"] = kKey;
  // Applied last, so an entry in extra wins over the URL and key set above.
  for (auto& [k, v] : extra) opts.env[k] = v;
  return opts;
}

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // With position 0, rfind can match only at the start of the line, so this is a plain prefix
    // test.
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

// Runs the command with the trace on and checks that stdout and the exit status are those
// of a run without it, that the key shows nowhere, and that the curl line, run by a real
// shell, sends the stand-in the very same request.
std::string traceAndReplay(const std::vector<std::string>& args, const StubResponse& answer) {
  PortalStub stub;
  // The same answer serves all three requests: the plain run, the traced run and the curl replay.
  stub.handle([&](const RecordedRequest&) { return answer; });
  const auto plain = runCli(args, configuredFor(stub));
  const auto traced = runCli(args, configuredFor(stub, {{"TOLVANE_DEBUG", "1"}}));
  EXPECT_EQ(traced.out, plain.out);
  EXPECT_EQ(traced.status, plain.status);
  // Raw, percent-encoded with the space as %20, form-encoded with the space as +, and as base64:
  // the key must not leak in any of these spellings.
  for (const char* form : {kKey, "key%20%271", "key+%271", "a2V5ICcx"}) {  // a2V5ICcx: base64
    EXPECT_THAT(traced.err, Not(HasSubstr(form)));
  }

  const auto curl = linesStartingWith(traced.err, "curl ");
  EXPECT_EQ(curl.size(), 1u) << traced.err;
  // EXPECT_EQ lets the function go on, so this return guards curl[0]. An ASSERT would not compile
  // here, because the function returns a value.
  if (curl.size() != 1) return traced.err;
  RunOptions shell;
  // The curl line cannot spell the key out, since stderr was just checked for it, so the shell has
  // to get it from its environment.
  shell.env["TOLVANE_API_KEY"] = kKey;
  const auto replay =
      runProgram("/bin/sh", {"-c", curl[0] + " --silent --output /dev/null"}, shell);
  // Status 0 is right even when the stub answers 404, because curl by default counts any complete
  // HTTP answer as success.
  EXPECT_EQ(replay.status, 0) << curl[0] << "\n" << replay.err;
  const auto sent = stub.requests();
  EXPECT_EQ(sent.size(), 3u);
  // sent[0] is the plain run, sent[1] the traced one and sent[2] the replay. The guard keeps the
  // indexes valid after a failed count.
  if (sent.size() == 3) {
    EXPECT_EQ(sent[2].method, sent[1].method);
    EXPECT_EQ(sent[2].target, sent[1].target);
    EXPECT_EQ(sent[2].headers, sent[1].headers);
    EXPECT_EQ(sent[2].body, sent[1].body);
  }
  return traced.err;
}

TEST(TraceE2E, AGetShowsRequestAnswerAndACurlLineThatReplaysIt) {
  // The id holds a space and both kinds of quote, which have to arrive in the path as %20, %27 and
  // %22. The port differs from run to run, hence the pattern.
  const std::string url = "http://127.0.0.1:[0-9]+/rest/v1/sites/s%20%271%22";
  const std::string err =
      traceAndReplay({"sites", "get", "s '1\""},
                     {.status = 404, .headers = {{"X-Request-Id", "r-1"}}, .body = "{}"});
  // The leading caret requires that nothing is printed before the trace. The program's version and
  // the milliseconds are matched loosely because they vary.
  EXPECT_THAT(err, ContainsRegex("^> GET " + url +
                                 "\n> Authorization: Bearer \\*\\*\\*\\*\n"
                                 "> Accept: application/json\n"
                                 "> Accept-Encoding: gzip, deflate, br, zstd\n"
                                 "> User-Agent: tolvane-cli/[^ ]+ \\(linux/amd64\\)\n"
                                 "curl .*\n"
                                 "< 404 Not Found \\([0-9]+ ms, new connection\\)\n"
                                 "< X-Request-Id: r-1\n"));
  // The failure is reported after the trace exactly as without it.
  EXPECT_THAT(err, HasSubstr("\nError: API error 404: {}\n"));
}

TEST(TraceE2E, APostShowsItsBodyCutAfterAFewKilobytes) {
  const std::string name(5000, 'n');
  // The quote in the name falls behind the point where the trace cuts the body. The replay inside
  // traceAndReplay therefore passes only if the curl line carries the whole body, properly quoted
  // for the shell.
  const std::string err = traceAndReplay({"tenants", "create", "--name", name + "'s"},
                                         {.status = 201, .body = R"({"id":"t1"})"});
  EXPECT_THAT(err, HasSubstr("> Content-Type: application/json\n"));
  // The opening {"name":" takes 9 bytes, so 4087 letters fill the shown part to 4096. The whole
  // body is 9 + 5002 + 2 = 5013 bytes, which leaves 917.
  EXPECT_THAT(err, HasSubstr(">\n> {\"name\":\"" + std::string(4087, 'n') +
                             "\n> [917 more bytes of 5,013 not shown]\n"));
  EXPECT_THAT(err, ContainsRegex("\n< 201 Created \\([0-9]+ ms, new connection\\)\n"));
}

// Ten pages of five records; page 12 is the last, and answers `failures` times with 503
// before it gives its records.
class FlakyListing {
 public:
  explicit FlakyListing(PortalStub& stub, int failures) {
    // The handler keeps a pointer to this object, so the object must stay alive until the last
    // request has been answered.
    stub.handle([this, failures](const RecordedRequest& r) {
      const std::string target = r.target;
      // The first "page=" is taken, and "per_page=" contains it too, so page must come first in
      // the query. stoi stops at the first character that is not a digit.
      const int page = std::stoi(target.substr(target.find("page=") + 5));
      // Only requests for page 12 reach the counter. With failures at 1, the first sees 0 < 1 and
      // gets the 503, the second sees 1 < 1 and gets the records.
      if (page == 12 && failed_++ < failures) {
        return StubResponse{.status = 503, .body = "busy"};
      }
      std::string body = "[";
      for (int i = 0; i < 5; ++i) {
        // A record's number tells its page: page 12 gives 1200 to 1204, and no two pages overlap.
        body += (i ? "," : "") + std::to_string(page * 100 + i);
      }
      std::vector<std::pair<std::string, std::string>> headers;
      // Page 12 carries no such header, which ends the listing after 12 pages of 5, or 60 records.
      if (page < 12) headers.push_back({"X-Next-Page", std::to_string(page + 1)});
      return StubResponse{.headers = headers, .body = body + "]"};
    });
  }

 private:
  std::atomic<int> failed_{0};
};

TEST(RetryE2E, AFailingPageUnderAllIsRetriedAndThePagesFetchedAreKept) {
  PortalStub stub;
  FlakyListing listing(stub, 1);
  const auto r = runCli({"sites", "list", "--all"},
                        configuredFor(stub, {{"TOLVANE_RETRIES", "2"}, {"TOLVANE_DEBUG", "1"}}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 60 + 2);  // 60 records, brackets
  EXPECT_THAT(r.out, HasSubstr("  1200,\n  1201,"));
  EXPECT_THAT(r.err, ContainsRegex("\nretry 1/2 after 0\\.[0-5] s: 503 Service Unavailable\n"));
  const auto sent = stub.requests();
  // Twelve pages and one repeat. The last two requests share a target, so only page 12 was asked
  // for again and the eleven pages before it were kept.
  ASSERT_EQ(sent.size(), 13u);
  EXPECT_EQ(sent[11].target, sent[12].target);
}

TEST(RetryE2E, WithoutRetriesTheFailingPageEndsTheRunAsBefore) {
  PortalStub stub;
  FlakyListing listing(stub, 1);
  // A second request would succeed, so the 12 recorded requests show that nothing is retried
  // unless TOLVANE_RETRIES is set. The 55 records already fetched are not printed either.
  const auto r = runCli({"sites", "list", "--all"}, configuredFor(stub));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error: API error 503: busy\n", 0), 0u) << r.err;
  EXPECT_EQ(stub.requestCount(), 12u);
}

std::string httpDate(std::time_t t) {
  char text[64];
  std::tm tm{};
  // HTTP dates are in GMT, so local time would shift the wait by the zone's offset.
  gmtime_r(&t, &tm);
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

TEST(RetryE2E, RetryAfterIsFollowedInSecondsOrAsADateAndRefusedWhenTooLong) {
  const struct {
    const char* name;
    std::function<std::string()> retryAfter;  // made when the answer is
    int status;
    // Requests expected in total: 2 is the 429 and its successful retry, 1 means the program gave
    // up at once.
    std::size_t sent;
    const char* note;
  } cases[] = {
      {"seconds", [] { return std::string("1"); }, 0, 2,
       "retry 1/3 after 1.0 s: 429 Too Many Requests"},
      // Whole seconds: three ahead asks for a wait of more than two.
      {"date", [] { return httpDate(std::time(nullptr) + 3); }, 0, 2, "retry 1/3 after "},
      {"too long", [] { return std::string("3600"); }, 1, 1,
       "not retrying: Retry-After asks for 3600.0 s, more than 60.0 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PortalStub stub;
    std::atomic<int> answered{0};
    stub.handle([&](const RecordedRequest&) {
      // Only the first request is turned away, so one retry is enough to succeed.
      if (answered++ == 0) {
        return StubResponse{
            .status = 429, .headers = {{"Retry-After", c.retryAfter()}}, .body = "slow down"};
      }
      return StubResponse{.body = "[]"};
    });
    const auto started = std::chrono::steady_clock::now();
    const auto r = runCli({"sites", "list"},
                          configuredFor(stub, {{"TOLVANE_RETRIES", "3"}, {"TOLVANE_DEBUG", "1"}}));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(stub.requestCount(), c.sent);
    EXPECT_THAT(r.err, HasSubstr("\n" + std::string(c.note))) << r.err;
    // The shortest wait asked for is one second, so 900 ms proves that the program did wait. The
    // refused case has no wait to measure.
    if (c.sent == 2) {
      EXPECT_GE(took, std::chrono::milliseconds(900));
    }
  }
}

// Repeating a create could make a second tenant if the first had taken effect, so even three
// allowed retries must leave one request.
TEST(RetryE2E, APostIsSentOnceWhateverItIsAnswered) {
  PortalStub stub;
  stub.handle([](const RecordedRequest&) { return StubResponse{.status = 503, .body = "busy"}; });
  const auto r =
      runCli({"tenants", "create", "--name", "A"}, configuredFor(stub, {{"TOLVANE_RETRIES", "3"}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Error: API error 503: busy\n", 0), 0u) << r.err;
  EXPECT_EQ(stub.requestCount(), 1u);
}

TEST(TimeoutE2E, ABadValueFailsBeforeAnythingIsSent) {
  PortalStub stub;
  stub.handle([](const RecordedRequest&) { return StubResponse{.body = "[]"}; });
  const auto r = runCli({"sites", "list"}, configuredFor(stub, {{"TOLVANE_TIMEOUT", "30"}}));
  const std::string msg =
      "TOLVANE_TIMEOUT is \"30\": missing unit after 30 (use h, m, s or ms); use a duration such "
      "as 90s or 2m, or 0 for no limit";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error: " + msg + "\n", 0), 0u) << r.err;
  // The message must stand both in the first line, after "Error: ", and alone as the last line.
  // Whatever lies between is not checked.
  EXPECT_EQ(r.err.substr(r.err.size() - msg.size() - 1), msg + "\n");
  EXPECT_EQ(stub.requestCount(), 0u);
}

TEST(TimeoutE2E, TheLimitReplacesTheThirtySeconds) {
  PortalStub stub;
  stub.handle([](const RecordedRequest&) {
    return StubResponse{.body = "[]", .delayBeforeHeaders = std::chrono::seconds(5)};
  });
  const auto started = std::chrono::steady_clock::now();
  const auto r = runCli({"sites", "list"}, configuredFor(stub, {{"TOLVANE_TIMEOUT", "300ms"}}));
  // The stub holds its answer for 5 s, so ending in under 4 s means that the limit cut the request
  // off. Under a 30 s limit the run would have waited and succeeded.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, ContainsRegex("^Error: Get \"http://127.0.0.1:[0-9]+/rest/v1/sites\": "));
}

// Three pages, each a little slow, so the line has time to show.
void slowPages(PortalStub& stub) {
  // Three answers at 400 ms each keep the run going for at least 1.2 s.
  for (int page = 1; page <= 3; ++page) {
    std::vector<std::pair<std::string, std::string>> headers;
    if (page < 3) headers.push_back({"X-Next-Page", std::to_string(page + 1)});
    stub.enqueue({.headers = headers,
                  .body = "[" + std::to_string(page) + "]",
                  .delayBeforeHeaders = std::chrono::milliseconds(400)});
  }
}

TEST(ProgressE2E, ShowsOnATerminalOnlyAndIsErasedWhateverTheOutcome) {
  // Each page holds one record, so fetching page 2 goes with "1 record" and page 3 with "2
  // records".
  const std::regex line("\rpage [23] · [12] records? · [0-9]+\\.[0-9] s");
  {
    SCOPED_TRACE("terminal, success");
    PortalStub stub;
    slowPages(stub);
    auto opts = configuredFor(stub, {{"TERM", "xterm"}});
    opts.stderrTerminal = true;
    const auto r = runCli({"sites", "list", "--all"}, opts);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "[\n  1,\n  2,\n  3\n]\n");
    EXPECT_TRUE(std::regex_search(r.err, line)) << r.err;
    // Ends blank: spaces over the line, the cursor back at its start.
    EXPECT_THAT(r.err, ContainsRegex("\r +\r$"));
  }
  {
    SCOPED_TRACE("terminal, failure");
    PortalStub failing;
    failing.enqueue({.headers = {{"X-Next-Page", "2"}},
                     .body = "[1]",
                     .delayBeforeHeaders = std::chrono::milliseconds(400)});
    failing.enqueue({.headers = {{"X-Next-Page", "3"}},
                     .body = "[2]",
                     .delayBeforeHeaders = std::chrono::milliseconds(400)});
    // This answer comes without delay, so the progress line has to appear during the 800 ms of the
    // two pages before it.
    failing.enqueue({.status = 500, .body = "down"});
    auto failOpts = configuredFor(failing, {{"TERM", "xterm"}});
    failOpts.stderrTerminal = true;
    const auto r = runCli({"sites", "list", "--all"}, failOpts);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(std::regex_search(r.err, line)) << r.err;
    // Erased before the error is printed.
    EXPECT_THAT(r.err, ContainsRegex("\r +\rError: API error 500: down\n"));
  }
  // Each case breaks just one of the two conditions: a pipe with a capable TERM, and a terminal
  // whose TERM is dumb. Either must keep stderr empty, erasing included.
  for (const auto& [name, terminal, term] :
       {std::tuple{"pipe", false, "xterm"}, std::tuple{"dumb terminal", true, "dumb"}}) {
    SCOPED_TRACE(name);
    PortalStub stub;
    slowPages(stub);
    auto opts = configuredFor(stub, {{"TERM", term}});
    opts.stderrTerminal = terminal;
    const auto r = runCli({"sites", "list", "--all"}, opts);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "[\n  1,\n  2,\n  3\n]\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(EnvironmentHelpE2E, TheTopicAndTheReadmeListEveryVariableTheProgramReads) {
  const auto r = runCli({"help", "environment"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The path comes from the build, not the working directory. If the file cannot be opened, the
  // text stays empty and every README check below fails.
  std::ifstream readmeFile(std::string(TOLVANE_SOURCE_DIR) + "/README.md");
  std::stringstream readme;
  readme << readmeFile.rdbuf();
  // The list is kept by hand: a variable the program starts to read is checked only once it is
  // added here.
  for (const char* name : {"TOLVANE_API_URL", "TOLVANE_API_KEY", "TOLVANE_DEBUG", "TOLVANE_RETRIES",
                           "TOLVANE_TIMEOUT", "TOLVANE_MAX_BODY_BYTES", "HOME", "SSL_CERT_FILE",
                           "https_proxy", "http_proxy", "all_proxy", "no_proxy", "TERM"}) {
    SCOPED_TRACE(name);
    // Each listed at the start of a line of its own, with an example using it.
    EXPECT_THAT(r.out, ContainsRegex(std::string("\n  ") + name + " "));
    // The example may set the variable with export or directly in front of a command.
    EXPECT_THAT(r.out, ContainsRegex(std::string("\n +(export )?") + name + "="));
    EXPECT_THAT(readme.str(), HasSubstr(std::string("`") + name + "`"));
  }
}

}  // namespace
}  // namespace tolvane::testing
