/*
 * Tests the trace log, the curl command line and the tracing doer, from plain string comparisons
 * up to real requests against a local stub server. The log tests look for leftovers of a key, the
 * curl tests compare the printed line or what a shell makes of it, and the TracingDoerTest cases
 * read the trace of whole exchanges. request() builds the requests for all three groups.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/http/client_headers.h"
#include "platform/http/curl_command.h"
#include "platform/http/http.h"
#include "platform/http/trace_log.h"
#include "platform/http/tracing_doer.h"
#include "platform/json/json.h"
#include "tests/support/content_encoding.h"
#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::http {
namespace {

using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;
using tolvane::testing::PortalStub;
using tolvane::testing::RecordedRequest;
using tolvane::testing::StubResponse;

// Holds a space, a quote, a slash and a plus: every encoding writes it differently.
constexpr char kSecret[] = "k'y /+é";

TEST(TraceLog, MasksEveryFormOfTheSecretAndShowsControlCharacters) {
  std::ostringstream out;
  // The empty second secret must be ignored; treated as a form to replace, it would match
  // everywhere.
  TraceLog log(out, {kSecret, ""});
  // The secret is eight bytes long, é taking two of them, so its base64 ends in a single "=" and
  // the unpadded form is one character shorter.
  const std::vector<std::string> forms = {
      kSecret,                 // as configured
      "k%27y+%2F%2B%C3%A9",    // query component
      "k%27y%20%2F%2B%C3%A9",  // every reserved byte escaped
      "k%27y%20%2f%2b%c3%a9",  // the same in lower-case hex
      "ayd5IC8rw6k=",          // base64
      "ayd5IC8rw6k",           // base64 without padding
  };
  for (const auto& form : forms) log.line("value=" + form + ";");
  // The two bytes c2 9b are U+009B in UTF-8, a C1 control character. It and the bell become
  // escapes, while the tab passes through unchanged.
  log.line("bell\a, tab\t, C1 \xc2\x9b");
  std::string expected;
  for (std::size_t i = 0; i < forms.size(); ++i) expected += "value=****;\n";
  EXPECT_EQ(out.str(), expected + "bell\\x07, tab\t, C1 \\u009b\n");
}

// One request for the curl comparison, with the name that SCOPED_TRACE prints when it fails.
struct CurlCase {
  const char* name;
  Request request;
};

Request request(std::string method, std::string url, std::optional<std::string> body,
                std::vector<Headers::Field> headers) {
  // The empty braces are the headers, which are then added one by one in the order given.
  Request r{std::move(method), std::move(url), {}, std::move(body)};
  for (auto& [name, value] : headers) r.headers.add(name, value);
  return r;
}

// A key in a body is JSON-escaped there, so the line cannot write the variable in its place:
// the log masks it as each replay line quotes it.
TEST(TraceLog, MasksAKeyInABodyAsEachReplayLineQuotesIt) {
  // Mixes characters that the quoting rules treat differently: ' ends a single-quoted word in both
  // shells, PowerShell also takes U+2019 (e2 80 99) for a single quote, and $, ` and " have a
  // meaning inside its double quotes.
  const std::string key = "ab'c<d\xe2\x80\x99$`\"e";
  for (const ReplayShell shell : {ReplayShell::posix, ReplayShell::powershell}) {
    std::ostringstream out;
    TraceLog log(out, {key});
    const Request post =
        request("POST", "https://p.example/t", R"({"k":)" + json::quoteString(key) + "}", {});
    log.line(curlCommand(post, key, "TOLVANE_API_KEY", shell), true);
    // Nothing else in the line contains "ab", so finding it would mean that the start of the key
    // was left standing. The second matcher checks that the JSON around the mask is still whole.
    EXPECT_THAT(out.str(), AllOf(Not(HasSubstr("ab")), HasSubstr("{\"k\":\"****\"}"))) << out.str();
  }
}

// The line must make curl send exactly what the client sends: both go to the stand-in and
// the two recordings are compared whole, header order included.
TEST(CurlCommand, ReproducesTheClientsRequestByteForByteThroughTheShell) {
  PortalStub stub;
  stub.handle([](const RecordedRequest&) { return StubResponse{.body = "{}"}; });
  const std::string base = stub.baseUrl();
  const Headers::Field bearer{"Authorization", std::string("Bearer ") + kSecret};
  const Headers::Field accept{"Accept", "application/json"};
  const Headers::Field json{"Content-Type", "application/json"};
  // The inputs are ones that curl or a shell would otherwise read in its own way: brackets are a
  // curl URL pattern, a leading @ makes --data read a file, $( ) runs a command, a single quote
  // ends a quoted word, and "X-Empty:" given to -H removes a header instead of sending it empty.
  const CurlCase cases[] = {
      {"GET with a bracketed query",
       request("GET", base + "/rest/v1/sites?q%5Bs%5D=name+asc&q[name_cont]=a'b&page=2",
               std::nullopt, {bearer, accept})},
      {"POST with a quote and the key in the body",
       request("POST", base + "/rest/v1/tenants", R"({"name":"O'Hara \"x\"","note":"k'y /+é"})",
               {json, bearer, accept})},
      {"POST with no body", request("POST", base + "/rest/v1/webhook_endpoints/w%201/rotate_secret",
                                    std::nullopt, {bearer, accept})},
      {"PUT with a body starting with @",
       request("PUT", base + "/rest/v1/sites/s-1", "@/etc/passwd", {json, bearer, accept})},
      {"PUT with a large multi-line body",
       request("PUT", base + "/rest/v1/sites/s-1", std::string(3000, 'x') + "\n{}\n",
               {json, bearer, accept})},
      {"DELETE",
       request("DELETE", base + "/rest/v1/units/$(touch%20x)", std::nullopt, {bearer, accept})},
      {"a header with an empty value", request("GET", base + "/", std::nullopt, {{"X-Empty", ""}})},
      {"GET with the client's own headers",
       request("GET", base + "/rest/v1/sites", std::nullopt,
               {bearer,
                accept,
                {"Accept-Encoding", std::string(acceptedEncodings())},
                {"User-Agent", userAgent()}})},
  };
  tolvane::testing::RunOptions opts;
  // The printed line names the variable instead of the key, so the shell needs it in its
  // environment to send the same bytes.
  opts.env["TOLVANE_API_KEY"] = kSecret;
  auto doer = newCurlDoer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing first makes got[0] the client's request and got[1] the one curl sends afterwards.
    stub.clearRequests();
    ASSERT_TRUE(doer->Do(c.request));
    const std::string line = curlCommand(c.request, kSecret, "TOLVANE_API_KEY");
    // Also holds for the case whose body contains the key, not just for the Authorization header.
    EXPECT_THAT(line, Not(HasSubstr("k'y"))) << line;
    // --silent drops the progress output and --show-error keeps curl's error text, which the
    // assertion below prints.
    auto ran =
        tolvane::testing::runProgram("/bin/sh", {"-c", line + " --silent --show-error"}, opts);
    ASSERT_EQ(ran.status, 0) << line << "\n" << ran.err;
    const auto got = stub.requests();
    // An ASSERT, because the comparisons below index got[1], which does not exist if curl sent
    // nothing.
    ASSERT_EQ(got.size(), 2u) << line;
    EXPECT_EQ(got[1].method, got[0].method) << line;
    EXPECT_EQ(got[1].target, got[0].target) << line;
    EXPECT_EQ(got[1].headers, got[0].headers) << line;
    EXPECT_EQ(got[1].body, got[0].body) << line;
  }
}

TEST(CurlCommand, ForPowerShellNamesCurlExe) {
  const Request get = request("GET", "https://p.example/rest/v1/sites?q[name_cont]=a'b",
                              std::nullopt, {{"Authorization", std::string("Bearer ") + kSecret}});
  // Inside PowerShell's single quotes a quote is doubled, so a'b becomes a''b. The header with the
  // key needs double quotes, since ${env:...} is not expanded in single ones. An empty
  // "User-Agent:" keeps curl from adding its own, as the request has none.
  EXPECT_EQ(curlCommand(get, kSecret, "TOLVANE_API_KEY", ReplayShell::powershell),
            "curl.exe -g 'https://p.example/rest/v1/sites?q[name_cont]=a''b' -H User-Agent: -H "
            "\"Authorization: Bearer ${env:TOLVANE_API_KEY}\"");
  const Request post = request("POST", "https://p.example/rest/v1/tenants",
                               std::string(R"({"n":"$x `y`","k":")") + kSecret + "\"}",
                               {{"Content-Type", "application/json"}});
  // The body holds the key, so it goes in double quotes, where a backtick escapes ", $ and the
  // backtick itself: $x `y` becomes `$x ``y``. The $ of ${env:...} stays unescaped so that it is
  // expanded.
  EXPECT_EQ(curlCommand(post, kSecret, "TOLVANE_API_KEY", ReplayShell::powershell),
            "curl.exe https://p.example/rest/v1/tenants -H User-Agent: -H "
            "'Content-Type: application/json' --data-raw "
            "\"{`\"n`\":`\"`$x ``y```\",`\"k`\":`\"${env:TOLVANE_API_KEY}`\"}\"");
}

class TracingDoerTest : public ::testing::Test {
 protected:
  // Sends the requests in order through a single doer, so a later one can reuse the connection,
  // and returns the whole trace. The results are dropped because a failed exchange shows in the
  // trace as well.
  std::string traced(std::vector<Request> requests, std::size_t bodyLimit = 4096) {
    std::ostringstream out;
    auto log = std::make_shared<TraceLog>(out, std::vector<std::string>{"s3cret"});
    TracingDoer doer(newCurlDoer(), log, {"s3cret", "TOLVANE_API_KEY", bodyLimit});
    for (const auto& r : requests) (void)doer.Do(r);
    return out.str();
  }
  PortalStub stub_;
};

TEST_F(TracingDoerTest, ShowsRequestCurlLineAndAnswerWithTheKeyMasked) {
  // The server sends the key back in a header, which checks that answers are masked like requests.
  stub_.on("POST", "/t", {.status = 201, .headers = {{"X-Echo", "s3cret"}}, .body = "{}"});
  stub_.on("GET", "/t", {.body = "[]"});
  const Request post = request("POST", stub_.baseUrl() + "/t", "0123456789é\nsecond",
                               {{"Authorization", "Bearer s3cret"}});
  const Request get = request("GET", stub_.baseUrl() + "/t", std::nullopt, {});
  // The body has 10 + 2 + 1 + 6 = 19 bytes, and the limit of 11 falls between the two bytes of é.
  // The cut moves back to 10, leaving 9 bytes unshown, while the curl line still carries the whole
  // body.
  const std::string trace = traced({post, get}, 11);
  const std::string url = stub_.baseUrl() + "/t";
  EXPECT_THAT(trace, HasSubstr("> POST " + url +
                               "\n> Authorization: Bearer ****\n>\n"
                               "> 0123456789\n> [9 more bytes of 19 not shown]\n"
                               "curl " +
                               url +
                               " -H User-Agent: -H 'Authorization: Bearer '"
                               "\"$TOLVANE_API_KEY\" -H Content-Type: --data-raw "
                               "'0123456789é\nsecond'\n"));
  EXPECT_THAT(trace, ContainsRegex("\n< 201 Created \\([0-9]+ ms, new connection\\)\n"
                                   "< X-Echo: \\*\\*\\*\\*\n"));
  // The second request finds the first one's connection still open. Having no headers or body, it
  // goes straight from its request line to the curl line.
  EXPECT_THAT(trace, ContainsRegex("\n> GET [^\n]*/t\ncurl [^\n]*\n< 200 OK \\([0-9]+ ms, "
                                   "connection reused\\)\n"));
  EXPECT_THAT(trace, Not(HasSubstr("s3cret")));
}

// A key holding every character the JSON writer escapes, sent in a body: as the writer
// spells it, inside the curl line's quotes, and across the place where the body is cut.
TEST_F(TracingDoerTest, MasksAKeyInABodyInEveryFormAndAtTheCut) {
  stub_.handle([](const RecordedRequest&) { return StubResponse{.body = "{}"}; });
  // The distinct words at both ends make a leftover from either side of a badly cut or half-masked
  // key easy to find.
  const std::string key = "KEYSTART\"\\<>&\t\n\r\b\f\x01\x1f\xe2\x80\xa8\xe2\x80\xa9'/+=?é KEYEND";
  const std::string inBody = R"({"note":)" + json::quoteString(key) + "}";
  std::vector<Request> requests;
  // The second body is cut inside the key (with room after it, so it is still cut once masked).
  for (std::size_t before : {std::size_t{10}, std::size_t{4096 - 20}}) {
    // With 4076 bytes in front, the key starts at byte 4085, so a limit of 4096 falls inside it.
    // Masked, the JSON ends at byte 4091 and the cut lands among the y's instead.
    requests.push_back(request("POST", stub_.baseUrl() + "/t",
                               std::string(before, 'x') + inBody + std::string(before, 'y'), {}));
  }
  requests.push_back(
      request("GET", "http://user:pa55word@" + stub_.baseUrl().substr(7) + "/t", std::nullopt, {}));
  std::ostringstream out;
  auto log = std::make_shared<TraceLog>(out, std::vector<std::string>{key});
  TracingDoer doer(newCurlDoer(), log, {key, "TOLVANE_API_KEY", 4096});
  for (const auto& r : requests) (void)doer.Do(r);
  const std::string trace = out.str();
  for (const char* shownNowhere : {"KEYSTART", "KEYEND", "pa55word"}) {
    EXPECT_EQ(trace.find(shownNowhere), std::string::npos) << shownNowhere;
  }
  // The first body is short enough to be shown whole, so both its own line and the curl line can
  // be compared exactly.
  EXPECT_NE(trace.find("\n> xxxxxxxxxx{\"note\":\"****\"}yyyyyyyyyy\n"), std::string::npos);
  EXPECT_NE(trace.find("--data-raw 'xxxxxxxxxx{\"note\":\"****\"}yyyyyyyyyy'\n"),
            std::string::npos);
  // The host follows the scheme directly, so the user-info is gone from the request line.
  EXPECT_NE(trace.find("> GET http://127.0.0.1:"), std::string::npos);
}

// An encoded answer shows its encoding and both sizes after its headers; any other shows
// nothing more than before.
TEST_F(TracingDoerTest, ShowsAnEncodedBodysSizesOnTheWireAndDecoded) {
  // Two brackets around 2000 spaces make 2002 bytes, the decoded size expected in the trace.
  const std::string json = "[" + std::string(2000, ' ') + "]";
  const std::string gzip = tolvane::testing::contentEncoded("gzip", json);
  stub_.on("GET", "/gzip", {.headers = {{"Content-Encoding", "gzip"}}, .body = gzip});
  stub_.on("GET", "/plain", {.body = json});
  std::vector<Request> requests;
  for (const char* path : {"/gzip", "/plain"}) {
    requests.push_back(request("GET", stub_.baseUrl() + path, std::nullopt, {}));
    // Adds the Accept-Encoding and User-Agent headers that the trace is expected to show.
    addClientHeaders(requests.back().headers);
  }
  const std::string trace = traced(requests);
  EXPECT_THAT(trace, ContainsRegex("\n> Accept-Encoding: gzip, deflate, br, zstd\n"
                                   "> User-Agent: tolvane-cli/[^ ]+ \\(linux/amd64\\)\n"
                                   "curl [^\n]* --compressed -H 'Accept-Encoding: gzip, deflate, "
                                   "br, zstd' -H 'User-Agent: tolvane-cli/[^']+'\n"));
  EXPECT_THAT(trace, ContainsRegex("\n< Content-Encoding: gzip\n< Content-Length: " +
                                   std::to_string(gzip.size()) +
                                   "\n< \\[gzip body: " + std::to_string(gzip.size()) +
                                   " bytes on the wire, 2,002 bytes decoded\\]\n> GET "));
  // The trace must end right after this header: the plain answer gets no line about sizes.
  EXPECT_THAT(trace, ContainsRegex("\n< Content-Length: 2002\n$"));
}

TEST_F(TracingDoerTest, ShowsATransportFailure) {
  StubResponse reset;
  reset.reset = true;
  stub_.on("GET", "/gone", reset);
  const std::string trace = traced({request("GET", stub_.baseUrl() + "/gone", std::nullopt, {})});
  // Nothing may follow the failure line, neither a status nor headers.
  EXPECT_THAT(trace, ContainsRegex("\n< failed after [0-9]+ ms: Get \"[^\"]*/gone\": .+\n$"));
}

}  // namespace
}  // namespace tolvane::http
