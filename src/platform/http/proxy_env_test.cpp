#include "platform/http/proxy_env.h"

#include <gtest/gtest.h>

#include <map>

namespace tolvane::http {
namespace {

EnvLookup envOf(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(ProxyFromEnvironment, PicksTheVariableForTheSchemeThenTheFallback) {
  struct Case {
    std::map<std::string, std::string> vars;
    std::string scheme;
    std::string wantHost;  // "" for the system's settings
  };
  const Case cases[] = {
      {{}, "https", ""},
      {{{"https_proxy", "http://lower:1"}, {"HTTPS_PROXY", "http://upper:1"}}, "https", "lower"},
      {{{"HTTPS_PROXY", "http://upper:1"}, {"all_proxy", "http://all:1"}}, "https", "upper"},
      {{{"https_proxy", ""}, {"HTTPS_PROXY", "http://upper:1"}}, "https", "upper"},
      // HTTP_PROXY may come from a web server's request headers: never read (on Windows, where
      // names ignore case, the caller's lookup finds it under either name).
      {{{"HTTP_PROXY", "http://upper:1"}}, "http", ""},
      {{{"http_proxy", "http://plain:1"}, {"https_proxy", "http://tls:1"}}, "http", "plain"},
      {{{"http_proxy", "http://plain:1"}}, "https", ""},
      {{{"ALL_PROXY", "http://all:1"}}, "http", "all"},
      {{{"all_proxy", "http://a1:1"}, {"ALL_PROXY", "http://a2:1"}}, "https", "a1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme + " " + c.wantHost);
    Result<ProxyChoice> got = proxyFromEnvironment(c.scheme, "portal.example.com", envOf(c.vars));
    ASSERT_TRUE(got) << got.error().msg;
    if (c.wantHost.empty()) {
      EXPECT_EQ(got->kind, ProxyChoice::Kind::system);
    } else {
      EXPECT_EQ(got->kind, ProxyChoice::Kind::named);
      EXPECT_EQ(got->proxy.host, c.wantHost);
    }
  }
}

TEST(ProxyFromEnvironment, ReadsPortAndDecodedCredentials) {
  Result<ProxyChoice> got = proxyFromEnvironment(
      "https", "p.example", envOf({{"https_proxy", "http://us%40er:p%3Ass@Proxy.Corp:3128/"}}));
  ASSERT_TRUE(got) << got.error().msg;
  EXPECT_EQ(got->proxy.host, "proxy.corp");
  EXPECT_EQ(got->proxy.port, 3128);
  EXPECT_EQ(got->proxy.user, "us@er");
  EXPECT_EQ(got->proxy.password, "p:ss");

  got = proxyFromEnvironment("https", "p.example", envOf({{"https_proxy", "proxy.corp"}}));
  ASSERT_TRUE(got) << got.error().msg;
  EXPECT_EQ(got->proxy.port, 1080);
  EXPECT_FALSE(got->proxy.user.has_value());
}

TEST(ProxyFromEnvironment, RefusesWhatItCannotUseWithoutShowingThePassword) {
  for (const char* text :
       {"socks5h://u:secret@127.0.0.1:1080", "http://u:secret@:80", "http://u:secret@h:99999"}) {
    SCOPED_TRACE(text);
    Result<ProxyChoice> got = proxyFromEnvironment("https", "p", envOf({{"https_proxy", text}}));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().msg.find("secret"), std::string::npos) << got.error().msg;
  }
}

TEST(ProxyCredentials, AreMaskedInMessagesAndNamedAsSecrets) {
  const EnvLookup env = envOf({{"HTTPS_PROXY", "foo://us:p%2Fw@h:1"}, {"all_proxy", "u2:pw2@h"}});
  EXPECT_EQ(withoutProxyCredentials("Unsupported proxy scheme for 'foo://us:p%2Fw@h:1'", env),
            "Unsupported proxy scheme for 'foo://h:1'");
  EXPECT_EQ(withoutProxyCredentials("Unsupported proxy syntax in 'http://us:p%2Fw@other'", env),
            "Unsupported proxy syntax in 'http://****@other'");
  EXPECT_EQ(withoutProxyCredentials("no proxy named here", env), "no proxy named here");
  EXPECT_EQ(proxySecrets(env),
            (std::vector<std::string>{"us:p%2Fw", "p%2Fw", "p/w", "u2:pw2", "pw2"}));
  EXPECT_TRUE(proxySecrets(envOf({{"http_proxy", "http://h:1"}})).empty());
}

TEST(ProxyFromEnvironment, NoProxyGoesDirectPastEveryProxy) {
  const auto direct = [](std::map<std::string, std::string> vars) {
    Result<ProxyChoice> got = proxyFromEnvironment("https", "api.corp.example", envOf(vars));
    return got && got->kind == ProxyChoice::Kind::direct;
  };
  EXPECT_TRUE(direct({{"https_proxy", "http://p:1"}, {"no_proxy", ".corp.example"}}));
  EXPECT_TRUE(direct({{"https_proxy", "http://p:1"}, {"NO_PROXY", "corp.example"}}));
  EXPECT_TRUE(direct({{"NO_PROXY", "*"}}));
  EXPECT_FALSE(direct({{"https_proxy", "http://p:1"}, {"no_proxy", "other.example"}}));
}

TEST(NoProxyMatches, NamesAddressesAndRanges) {
  struct Case {
    const char* list;
    const char* host;
    bool match;
  };
  const Case cases[] = {
      {"*", "anything.example", true},
      {"example.com", "example.com", true},
      {"example.com", "API.Example.COM", true},
      {".example.com", "example.com", true},
      {"example.com", "badexample.com", false},
      {"example.com", "example.com.evil", false},
      {"a.test, example.com", "x.example.com", true},
      {"a.test example.com", "x.example.com", true},
      {"example.com", "example.com.", true},
      {"*.example.com", "x.example.com", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.10", false},
      {"10.0.0.0/8", "10.20.30.40", true},
      {"10.0.0.0/8", "11.0.0.1", false},
      {"192.168.1.0/24", "192.168.2.1", false},
      {"[::1]", "::1", true},
      {"::1", "::1", true},
      {"localhost", "127.0.0.1", false},
      {"", "example.com", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(noProxyMatches(c.list, c.host), c.match) << c.list << " / " << c.host;
  }
}

}  // namespace
}  // namespace tolvane::http
