// Compressed answers through the built program: one cut short fails as a cut answer does,
// wherever it comes (a single answer, a page of --all, an error body), and the multi-member
// gzip the format allows decodes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/content_encoding.h"
#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

using ::testing::HasSubstr;

RunOptions configuredFor(const PortalStub& stub) {
  RunOptions opts;
  opts.env["TOLVANE_API_URL"] = stub.baseUrl();
  opts.env["TOLVANE_API_KEY"] = "k";
  return opts;
}

std::vector<std::string> offeredCodings() {
  std::vector<std::string> codings;
  std::istringstream list(programAcceptEncoding());
  for (std::string c; std::getline(list >> std::ws, c, ',');) codings.push_back(c);
  return codings;
}

std::string listing() {
  std::string json = "[";
  for (int i = 0; i < 400; ++i) {
    json += (i ? "," : "") + std::string(R"({"id":"s-)") + std::to_string(i) +
            R"(","name":"Östra )" + std::to_string(i * 7) + "\"}";
  }
  return json + "]";
}

TEST(CompressedAnswerE2E, ACutStreamFailsInSingleAnswersPagesAndErrorBodies) {
  const std::string json = listing();
  enum class Where { Single, SecondPage, ErrorBody };
  for (const std::string& coding : offeredCodings()) {
    const std::string whole = contentEncoded(coding, json);
    for (std::size_t keep : {std::size_t{3}, whole.size() / 2, whole.size() - 2}) {
      for (Where where : {Where::Single, Where::SecondPage, Where::ErrorBody}) {
        SCOPED_TRACE(coding + " cut to " + std::to_string(keep) + ", case " +
                     std::to_string(static_cast<int>(where)));
        const StubResponse cut{.status = where == Where::ErrorBody ? 422 : 200,
                               .headers = {{"Content-Encoding", coding}},
                               .body = whole.substr(0, keep)};
        PortalStub stub;
        std::vector<std::string> args = {"sites", "list"};
        if (where == Where::SecondPage) {
          args.push_back("--all");
          stub.enqueue(
              {.headers = {{"X-Next-Page", "2"}, {"Content-Encoding", coding}}, .body = whole});
        }
        stub.enqueue(cut);
        const auto r = runCli(args, configuredFor(stub));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("Error: Get \"" + stub.baseUrl() + "/rest/v1/sites", 0), 0u) << r.err;
        EXPECT_THAT(r.err, HasSubstr("\": the answer was cut off: its " + coding +
                                     " compression ends early\n"));
      }
    }
  }
}

TEST(CompressedAnswerE2E, TwoGzipMembersDecodeAsOneBody) {
  PortalStub stub;
  stub.enqueue({.headers = {{"Content-Encoding", "gzip"}},
                .body = contentEncoded("gzip", R"([{"id":"a"},)") +
                        contentEncoded("gzip", R"({"id":"b"}])")});
  const auto r = runCli({"sites", "list", "--format", "table"}, configuredFor(stub));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "id\na\nb\n");
}

}  // namespace
}  // namespace tolvane::testing
