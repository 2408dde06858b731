// Table-driven request checks for the resource commands: run the built program against the
// recording portal stand-in and compare the one request it sent with what the row expects, or
// see it refuse the command line without sending anything.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {

using Args = std::vector<std::string>;

struct Sent {
  Args args;
  const char* method;
  const char* target;  // raw path and query, as on the request line
  const char* body;    // nullptr: the request has no body and no Content-Type
};

// The key holds a space: it must reach the server exactly as configured.
inline constexpr const char* kTestApiKey = "key 1";

inline std::string joined(const Args& args) {
  std::string s = "tolvane-cli";
  for (const auto& a : args) s += " [" + a + "]";
  return s;
}

inline RunOptions configuredFor(const std::string& apiUrl) {
  RunOptions opts;
  opts.env["TOLVANE_API_URL"] = apiUrl;
  opts.env["TOLVANE_API_KEY"] = kTestApiKey;
  return opts;
}

inline RunOptions configuredFor(const PortalStub& stub) {
  return configuredFor(stub.baseUrl());
}

// Each row runs once; the server answers {} and must see exactly the row's request.
inline void expectSent(const std::vector<Sent>& cases, const std::string& basePath = "") {
  PortalStub stub;
  stub.handle([](const RecordedRequest&) { return StubResponse{.status = 200, .body = "{}"}; });
  const auto opts = configuredFor(stub.baseUrl() + basePath);
  const std::string userAgent = programUserAgent();
  const std::string acceptEncoding = programAcceptEncoding();
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    stub.clearRequests();
    const auto r = runCli(c.args, opts);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "{}\n");
    EXPECT_EQ(r.status, 0);
    const auto got = stub.requests();
    ASSERT_EQ(got.size(), 1u);
    const auto& req = got[0];
    EXPECT_EQ(req.method, c.method);
    EXPECT_EQ(req.target, c.target);
    EXPECT_EQ(req.header("Authorization"), std::string("Bearer ") + kTestApiKey);
    EXPECT_EQ(req.header("Accept"), "application/json");
    EXPECT_EQ(req.header("Accept-Encoding"), acceptEncoding);
    EXPECT_EQ(req.header("User-Agent"), userAgent);
    if (c.body) {
      EXPECT_EQ(req.body, c.body);
      EXPECT_EQ(req.header("Content-Type"), "application/json");
    } else {
      EXPECT_EQ(req.body, "");
      EXPECT_FALSE(req.hasHeader("Content-Type"));
    }
  }
}

struct Refused {
  Args args;
  const char* error;  // the text after "Error: "
};

// Each row fails with status 1 and the row's error, printing nothing; the server sees no
// request at all.
inline void expectRefused(const std::vector<Refused>& cases) {
  PortalStub stub;
  const auto opts = configuredFor(stub);
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const auto r = runCli(c.args, opts);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(std::string("Error: ") + c.error), std::string::npos) << r.err;
  }
  EXPECT_EQ(stub.requestCount(), 0u);
}

}  // namespace tolvane::testing
