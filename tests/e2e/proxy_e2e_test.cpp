// The proxy variables through the built program: a second stand-in plays the proxy and
// records what reaches it. The Linux and the Windows program must agree on every row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

TEST(ProxyE2E, TheVariablesSendRequestsThroughTheProxyUnlessNoProxyNamesTheHost) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> vars;
    bool viaProxy;
  };
  PortalStub portal;
  portal.handle([](const RecordedRequest&) { return StubResponse{.body = "[]"}; });
  PortalStub proxy;
  proxy.handle([](const RecordedRequest&) { return StubResponse{.body = "[]"}; });
  // Named differently from the portal's host: a client may treat a proxy on the portal's own
  // host name as the portal itself.
  const std::string proxyUrl = "http://localhost:" + std::to_string(proxy.port());
  // Windows ignores the case of variable names: there HTTP_PROXY is http_proxy.
  const char* launcher = std::getenv("TOLVANE_CLI_LAUNCHER");
  const bool windows = launcher != nullptr && *launcher != 0;
  const Case cases[] = {
      {"none", {}, false},
      {"http_proxy", {{"http_proxy", proxyUrl}}, true},
      {"all_proxy", {{"all_proxy", proxyUrl}}, true},
      {"ALL_PROXY", {{"ALL_PROXY", proxyUrl}}, true},
      {"HTTP_PROXY, read on Windows only", {{"HTTP_PROXY", proxyUrl}}, windows},
      {"https_proxy is for https", {{"https_proxy", proxyUrl}}, false},
      {"no_proxy", {{"http_proxy", proxyUrl}, {"no_proxy", "127.0.0.1"}}, false},
      {"NO_PROXY", {{"all_proxy", proxyUrl}, {"NO_PROXY", "localhost,127.0.0.0/8"}}, false},
      {"NO_PROXY elsewhere", {{"http_proxy", proxyUrl}, {"NO_PROXY", "portal.example"}}, true},
  };
  std::size_t proxySeen = 0;
  std::size_t portalSeen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunOptions opts;
    opts.env = c.vars;
    opts.env["TOLVANE_API_URL"] = portal.baseUrl();
    opts.env["TOLVANE_API_KEY"] = "k";
    const auto r = runCli({"sites", "list"}, opts);
    EXPECT_EQ(r.out, "[]\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const std::size_t toProxy = proxy.requests().size() - proxySeen;
    const std::size_t toPortal = portal.requests().size() - portalSeen;
    EXPECT_EQ(toProxy, c.viaProxy ? 1u : 0u);
    EXPECT_EQ(toPortal, c.viaProxy ? 0u : 1u);
    if (c.viaProxy && toProxy == 1) {
      // A proxy gets the whole URL as the request target.
      EXPECT_EQ(proxy.requests().back().target, portal.baseUrl() + "/rest/v1/sites");
      EXPECT_EQ(proxy.requests().back().header("Authorization"), "Bearer k");
    }
    proxySeen = proxy.requests().size();
    portalSeen = portal.requests().size();
  }
}

// Whatever the shape of a proxy URL, neither the error nor the trace shows its user-info:
// the shapes the program cannot use fail in words, the others reach the proxy, which
// answers 502.
TEST(ProxyE2E, NoMessageOrTraceLineShowsTheProxyUserInfo) {
  PortalStub proxy;
  proxy.handle([](const RecordedRequest&) { return StubResponse{.status = 502}; });
  const std::string at = "@127.0.0.1:" + std::to_string(proxy.port());
  const std::string shapes[] = {
      "foo://proxyuser:pW7x-Kd" + at,     "proxyuser:pW7x-Kd" + at,
      "http://proxyuser:pW7x/Kd" + at,    "http://proxyuser:pW7x?Kd" + at,
      "http://proxyuser:pW7x#Kd" + at,    "http://proxyuser:pW7x-Kd@[::1:1",
      "socks5h://proxyuser:pW7x-Kd" + at, "http://proxyuser:pW7x%2FKd" + at,
      "http://proxyuser:pW7x-Kd" + at,
  };
  for (const char* variable : {"http_proxy", "all_proxy"}) {
    for (const std::string& shape : shapes) {
      SCOPED_TRACE(std::string(variable) + "=" + shape);
      RunOptions opts;
      opts.env[variable] = shape;
      opts.env["TOLVANE_API_URL"] = "http://portal.invalid";
      opts.env["TOLVANE_API_KEY"] = "k";
      opts.env["TOLVANE_DEBUG"] = "1";
      const auto r = runCli({"sites", "list"}, opts);
      EXPECT_NE(r.status, 0);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find("\nError: "), std::string::npos) << r.err;
      for (const char* secret : {"pW7x", "proxyuser"}) {
        EXPECT_EQ(r.err.find(secret), std::string::npos) << r.err;
      }
    }
  }
}

}  // namespace
}  // namespace tolvane::testing
