#include "platform/http/redirect.h"

#include <gtest/gtest.h>

namespace tolvane::http::detail {
namespace {

Request post(std::string url) {
  Request r{"POST", std::move(url), {}, "{\"a\":1}"};
  r.headers.set("Authorization", "Bearer secret");
  r.headers.set("Content-Type", "application/json");
  r.headers.set("Accept", "application/json");
  r.headers.set("Cookie", "c=1");
  return r;
}

TEST(Redirect, MethodAndBodyByStatus) {
  struct Case {
    std::string method;
    int status;
    std::string wantMethod;
    bool keepsBody;
  };
  const Case cases[] = {
      {"POST", 301, "GET", false}, {"POST", 302, "GET", false},   {"POST", 303, "GET", false},
      {"PUT", 303, "GET", false},  {"DELETE", 302, "GET", false}, {"HEAD", 301, "HEAD", false},
      {"GET", 302, "GET", false},  {"POST", 307, "POST", true},   {"PUT", 308, "PUT", true},
  };
  for (const Case& c : cases) {
    Request r = post("https://h/a");
    r.method = c.method;
    Result<Request> next = redirectedRequest(r, c.status, "/b");
    ASSERT_TRUE(next.ok()) << next.error().msg;
    EXPECT_EQ(next->method, c.wantMethod) << c.method << " " << c.status;
    EXPECT_EQ(next->body.has_value(), c.keepsBody) << c.method << " " << c.status;
    EXPECT_EQ(next->headers.has("Content-Type"), c.keepsBody) << c.method << " " << c.status;
    EXPECT_EQ(next->headers.get("Authorization"), "Bearer secret");
    EXPECT_EQ(next->url, "https://h/b");
  }
}

TEST(Redirect, CredentialsStayWithinTheOrigin) {
  struct Case {
    std::string from, location, wantUrl;
    bool keepsAuth;
  };
  const Case cases[] = {
      {"https://h/a", "/b?x=1#f", "https://h/b?x=1", true},
      {"https://h/a", "https://H:443/b", "https://H:443/b", true},
      {"http://127.0.0.1:8080/a", "c", "http://127.0.0.1:8080/c", true},
      {"http://127.0.0.1:8080/a", "http://localhost:8080/a", "http://localhost:8080/a", false},
      {"https://h/a", "https://h:8443/b", "https://h:8443/b", false},
      {"https://h/a", "http://h/b", "http://h/b", false},
      {"https://h/a", "//evil.example/b", "https://evil.example/b", false},
  };
  for (const Case& c : cases) {
    Result<Request> next = redirectedRequest(post(c.from), 307, c.location);
    ASSERT_TRUE(next.ok()) << next.error().msg;
    EXPECT_EQ(next->url, c.wantUrl);
    EXPECT_EQ(next->headers.has("Authorization"), c.keepsAuth) << c.location;
    EXPECT_EQ(next->headers.has("Cookie"), c.keepsAuth) << c.location;
    EXPECT_EQ(next->headers.get("Accept"), "application/json");
  }
}

TEST(Redirect, UnparsableLocation) {
  Result<Request> next = redirectedRequest(post("https://h/a"), 302, "/b%zz");
  ASSERT_FALSE(next.ok());
  EXPECT_EQ(next.error().msg,
            "failed to parse Location header: parse \"/b%zz\": invalid URL escape \"%zz\"");
}

}  // namespace
}  // namespace tolvane::http::detail
