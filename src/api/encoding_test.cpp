/*
 * Compares the path, query, JSON and request helpers with the exact text they must produce, mostly
 * through tables of inputs and expected outputs. Everything here is string work, so no doer or
 * server is involved. The expected bytes are the contract: a change in escaping, member order or
 * number format shows up as a failed comparison.
 */
#include "api/encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::api {
namespace {

// Takes the parsed value without checking it, so `text` must be a valid RFC 3339 time.
time::Time at(const char* text) {
  return time::parseRFC3339(text).value();
}

// The smallest type that meets EnumText: a `value` member that converts to a string. Passing it
// selects the template overloads of Query and JsonBody.
struct Kind {
  std::string value;
};

// The table pairs characters that must be escaped, such as '/', '?' and '#', with ones a path
// segment may hold as they are, such as '+', ':' and '@'. The two bytes of a UTF-8 letter are
// escaped one by one, and "..." shows that only one or two dots alone are special.
TEST(PathParam, StylesOneSegmentAndNeverADotSegment) {
  struct Case {
    std::string value, styled;
  };
  for (const auto& c : std::vector<Case>{
           {"A 7/1", "A%207%2F1"},
           {"a+b", "a+b"},
           {"x#y", "x%23y"},
           {"50%", "50%25"},
           {"id:1", "id:1"},
           {"a?b;c,d", "a%3Fb%3Bc%2Cd"},
           {"$&=@", "$&=@"},
           {".", "%2E"},
           {"..", "%2E%2E"},
           {"...", "..."},
           {"v1.2", "v1.2"},
           {"", ""},
           {"\xC3\xBC", "%C3%BC"},
       }) {
    EXPECT_EQ(pathParam(c.value), c.styled) << c.value;
  }
}

// Absent and empty differ: "absent" leaves no trace, while "q[empty]" goes out with nothing after
// its '='. A false or negative value is still a value. Times drop trailing zeros of the fraction,
// so ".500" becomes ".5" and ".000" disappears.
TEST(Query, WritesPresentMembersInTheOrderAdded) {
  Query q;
  q.add("page", std::optional<std::int32_t>(-3));
  q.add("absent", std::optional<std::string>());
  q.add("q[name_eq]", std::optional<std::string>("a&b=c"));
  q.add("q[x]", std::optional<std::string>("a+b c"));
  q.add("q[empty]", std::optional<std::string>(""));
  q.add("q[state_eq]", std::optional<Kind>(Kind{"on hold"}));
  q.add("q[at_gteq]", std::optional<time::Time>(at("2026-01-31T00:00:00.000Z")));
  q.add("q[at_lteq]", std::optional<time::Time>(at("2026-01-31T00:00:00.500-05:00")));
  q.add("active", std::optional<bool>(false));
  EXPECT_EQ(q.str(),
            "page=-3&q%5Bname_eq%5D=a%26b%3Dc&q%5Bx%5D=a%2Bb+c&q%5Bempty%5D=&"
            "q%5Bstate_eq%5D=on+hold&q%5Bat_gteq%5D=2026-01-31T00%3A00%3A00Z&"
            "q%5Bat_lteq%5D=2026-01-31T00%3A00%3A00.5-05%3A00&active=false");
}

// The comma inside "site,tenant" becomes %2C, so the server can tell it from the separator. A list
// of one empty string and an empty list give the same text.
TEST(Query, JoinedListEscapesEachElementButNotTheSeparator) {
  struct Case {
    std::optional<std::vector<std::string>> value;
    std::string query;
  };
  for (const auto& c : std::vector<Case>{
           {std::vector<std::string>{"unit", "site,tenant"}, "include=unit,site%2Ctenant"},
           {std::vector<std::string>{""}, "include="},
           {std::vector<std::string>{}, "include="},
           {std::nullopt, ""},
       }) {
    Query q;
    q.addJoined("include", c.value);
    EXPECT_EQ(q.str(), c.query);
  }
}

// Zero, false, an empty string and an empty list are all written when present; only the member
// without a value, "external_id", is missing from the result.
TEST(JsonBody, WritesRequiredAlwaysAndOptionalOnlyWhenPresent) {
  JsonBody w;
  w.add("building_id", std::string("b7"));
  w.add("external_id", std::optional<std::string>());
  w.add("level", std::int32_t{0});
  w.add("name", std::optional<std::string>(""));
  w.add("enabled", std::optional<bool>(false));
  w.add("tags", std::optional<std::vector<std::string>>(std::vector<std::string>{}));
  w.add("state", std::optional<Kind>(Kind{"active"}));
  EXPECT_EQ(
      std::move(w).finish().value(),
      R"({"building_id":"b7","level":0,"name":"","enabled":false,"tags":[],"state":"active"})");

  // A body with no members still closes to a valid object.
  EXPECT_EQ(JsonBody().finish().value(), "{}");
}

TEST(JsonBody, EncodesEachValueKindByTheSharedJsonRules) {
  JsonBody w;
  w.add("name", std::string("Hall <B> & \"x\""));
  w.add("since", at("2026-01-31T00:00:00.000+00:00"));
  w.add("until", std::optional<time::Time>(at("2026-01-31T08:30:00.250+01:00")));
  w.add("event_types", std::vector<std::string>{"a", "b,c"});
  w.add("subscriptions",
        json::parse(R"({"n":1.0,"z":{"b":2,"a":3},"big":12345678901234567890})").value());
  w.add("nothing", json::Value());
  EXPECT_EQ(std::move(w).finish().value(),
            R"({"name":"Hall \u003cB\u003e \u0026 \"x\"","since":"2026-01-31T00:00:00Z",)"
            R"("until":"2026-01-31T08:30:00.25+01:00","event_types":["a","b,c"],)"
            R"("subscriptions":{"big":12345678901234567000,"n":1,"z":{"a":3,"b":2}},)"
            R"("nothing":null})");
}

// 0.1f must give "0.1", not the longer digits it would show once widened to a double. The last two
// cases reach the exponent form from both ends.
TEST(JsonBody, WritesFloat32InItsShortestForm) {
  struct Case {
    float value;
    std::string text;
  };
  for (const auto& c : std::vector<Case>{
           {12.5f, "12.5"}, {0.1f, "0.1"}, {3.0f, "3"}, {1e-7f, "1e-7"}, {1e21f, "1e+21"}}) {
    JsonBody w;
    w.add("width", std::optional<float>(c.value));
    EXPECT_EQ(std::move(w).finish().value(), R"({"width":)" + c.text + "}") << c.text;
  }
}

// A good member follows the bad one to show that later additions do not clear the error.
TEST(JsonBody, FloatThatIsNotANumberOrInfiniteFailsTheBody) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    JsonBody w;
    w.add("a", std::string("x"));
    w.add("width", std::optional<float>(bad));
    w.add("z", std::string("y"));
    EXPECT_FALSE(std::move(w).finish().ok()) << bad;
  }
}

// Covers a server with its own path, escaped dot segments that must survive resolving, a server
// query and fragment that must vanish, and a server of just "/", which has no scheme or host.
TEST(NewRequest, ResolvesUnderTheServerPathAndDropsItsQuery) {
  struct Case {
    std::string server, path, url;
  };
  for (const auto& c : std::vector<Case>{
           {"https://h/portal/", "/rest/v1/accounts", "https://h/portal/rest/v1/accounts"},
           {"https://h/", "/rest/v1/sites/%2E%2E", "https://h/rest/v1/sites/%2E%2E"},
           {"https://h/", "/rest/v1/sites/%2E/areas/a", "https://h/rest/v1/sites/%2E/areas/a"},
           {"https://h/base/?token=1#frag", "/rest/v1/sites", "https://h/base/rest/v1/sites"},
           {"/", "/rest/v1/sites", "/rest/v1/sites"},
       }) {
    auto request = newRequest("GET", c.server, c.path);
    ASSERT_TRUE(request.ok()) << c.server;
    EXPECT_EQ(request->url, c.url);
    EXPECT_EQ(request->method, "GET");
    EXPECT_FALSE(request->body.has_value());
    EXPECT_TRUE(request->headers.empty());
  }
}

// A query that is given but empty counts as no query, and a given one replaces the server's "x=1".
TEST(NewRequest, EmptyQueryWritesNoQuestionMark) {
  EXPECT_EQ(newRequest("GET", "https://h/", "/rest/v1/sites", std::string())->url,
            "https://h/rest/v1/sites");
  EXPECT_EQ(newRequest("GET", "https://h/?x=1", "/rest/v1/sites", std::string("page=2"))->url,
            "https://h/rest/v1/sites?page=2");
}

TEST(NewRequest, WithBodyCarriesTheBodyAndOnlyItsContentType) {
  auto request = newRequestWithBody("PUT", "https://h/", "/rest/v1/sites/s1", "text/plain", "{}");
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->method, "PUT");
  EXPECT_EQ(request->body, "{}");
  EXPECT_EQ(request->headers.values("Content-Type"), std::vector<std::string>{"text/plain"});
  EXPECT_EQ(request->headers.all().size(), 1u);
}

// "%zz" is not a valid percent escape, so parsing the server fails before any request exists, and
// both builders must pass that error on.
TEST(NewRequest, ServerThatDoesNotParseIsTheBuildersError) {
  auto request = newRequest("GET", "http://h/%zz/", "/rest/v1/sites");
  ASSERT_FALSE(request.ok());
  EXPECT_NE(request.error().msg.find("parse"), std::string::npos) << request.error().msg;
  EXPECT_FALSE(newRequestWithBody("PUT", "http://h/%zz/", "/x", "application/json", "{}").ok());
}

}  // namespace
}  // namespace tolvane::api
