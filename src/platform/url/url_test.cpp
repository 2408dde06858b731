/*
 * Pins down the URL module through its public functions: parse with the members of Url, and redact
 * on plain text. Good input goes through mustParse, and the error table calls parse itself to
 * compare whole messages. The tables put near-identical inputs side by side, so a changed rule
 * fails on one visible row.
 */
#include "platform/url/url.h"

#include <gtest/gtest.h>

namespace tolvane::url {
namespace {

// Uses EXPECT because gtest's ASSERT macros need a void function. After a failed parse the test
// goes on with an empty Url instead of reading a missing value.
Url mustParse(std::string_view text) {
  Result<Url> u = parse(text);
  EXPECT_TRUE(u.ok()) << (u.ok() ? "" : u.error().msg);
  return u.ok() ? u.value() : Url{};
}

TEST(Parse, SplitsTheParts) {
  // The scheme comes back in lower case, but host keeps its capitals; just hostname() lowers them.
  Url u = mustParse("HTTPS://user:pw@Portal.Example:8443/base/a%2Fb/?q=1&r=%zz#frag");
  EXPECT_EQ(u.scheme, "https");
  EXPECT_TRUE(u.hasAuthority);
  EXPECT_EQ(u.userinfo, "user:pw");
  EXPECT_EQ(u.host, "Portal.Example:8443");
  EXPECT_EQ(u.hostname(), "portal.example");
  EXPECT_EQ(u.port(), "8443");
  EXPECT_EQ(u.path, "/base/a%2Fb/");
  EXPECT_EQ(u.rawQuery, "q=1&r=%zz");  // the query is kept raw, not checked
  EXPECT_EQ(u.fragment, "frag");
  EXPECT_EQ(u.toString(), "https://user:pw@Portal.Example:8443/base/a%2Fb/?q=1&r=%zz#frag");
  EXPECT_EQ(u.redacted(), "https://Portal.Example:8443/base/a%2Fb/?q=1&r=%zz#frag");
}

TEST(Parse, RoundTripsTheTextItWasGiven) {
  for (const char* text :
       {"https://h", "https://h/", "http://[::1]:80/x", "/", "", "./rest/v1/a", "//h/p", "?",
        "a/b?", "https://h/p?#", "mailto:x@y", "/rest/v1/tenants/%2E%2E", "file:///etc/x"}) {
    EXPECT_EQ(mustParse(text).toString(), text);
  }
  Url ipv6 = mustParse("http://[::1]:8080/");
  EXPECT_EQ(ipv6.hostname(), "::1");
  EXPECT_EQ(ipv6.port(), "8080");
  EXPECT_EQ(mustParse("http://[::1]/").port(), "");
}

TEST(Parse, EscapesBytesAPathCannotHoldButKeepsValidEscapes) {
  // The two bytes of ü become %C3%BC and a space %20, while %2f keeps its lower-case hex.
  EXPECT_EQ(mustParse("https://h/my portal/\xC3\xBC/%2f\"x\"").path,
            "/my%20portal/%C3%BC/%2f%22x%22");
}

TEST(Parse, Errors) {
  struct Case {
    std::string text;
    std::string msg;
  };
  const Case cases[] = {
      {"https://h/%zz", "parse \"https://h/%zz\": invalid URL escape \"%zz\""},
      {"https://h/a%2", "parse \"https://h/a%2\": invalid URL escape \"%2\""},
      {"https://h:port/", "parse \"https://h:port/\": invalid port \":port\" after host"},
      {"https://a b/", "parse \"https://a b/\": invalid character \" \" in host name"},
      {"https://h/\n", "parse \"https://h/\\n\": invalid control character in URL"},
      {"://h", "parse \"://h\": missing protocol scheme"},
      {"1a:b", "parse \"1a:b\": first path segment in URL cannot contain colon"},
      {"http://[::1/", "parse \"http://[::1/\": missing ']' in host"},
      // User info may hold a password: the message never repeats it.
      {"http://u<@h/", "parse \"http://h/\": invalid character \"<\" in user info"},
      {"https://u:secret@h/p%zz", "parse \"https://h/p%zz\": invalid URL escape \"%zz\""},
  };
  for (const auto& c : cases) {
    Result<Url> u = parse(c.text);
    // Stops here on a successful parse, as error() is read next.
    ASSERT_FALSE(u.ok()) << c.text;
    EXPECT_EQ(u.error().msg, c.msg);
  }
}

TEST(Redact, RemovesUserinfoEvenFromUnparsableText) {
  // The '@' that ends the user-info is neither simply the first nor the last: "u:p@w@h:1" is cut
  // at its second, "user:P/W@h:1/a@b" at its first, and "h:80/a@b" keeps its path's '@'.
  const std::pair<const char*, const char*> cases[] = {
      {"https://u:secret@h/p%zz?x=@", "https://h/p%zz?x=@"},
      {"https://h/a@b", "https://h/a@b"},
      {"no authority", "no authority"},
      {"foo://user:PW@h:1", "foo://h:1"},
      {"user:PW@h:1", "h:1"},  // a proxy without its scheme
      {"user@h", "h"},
      {"http://user:P/W@h:1", "http://h:1"},
      {"http://user:P?W@h:1/x", "http://h:1/x"},
      {"http://user:P#W@h:1", "http://h:1"},
      {"http://user:P/W@h:1/a@b", "http://h:1/a@b"},
      {"http://u:p@w@h:1", "http://h:1"},
      {"http://user:PW@[::1:1", "http://[::1:1"},
      {"http://h:80/a@b", "http://h:80/a@b"},
      {"http://[::1]:80/a@b", "http://[::1]:80/a@b"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(redact(text), shown) << text;
}

}  // namespace
}  // namespace tolvane::url
