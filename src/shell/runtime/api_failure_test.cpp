#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "shell/runtime/render.h"

namespace tolvane::shell {
namespace {

TEST(ApiFailure, MessageHintAndExitStatus) {
  struct Case {
    int status;
    std::string body;
    std::string msg;
    int code;
  };
  const std::string filters = "Run this command with --help to see the filters it accepts.";
  const Case cases[] = {
      {422, R"({"message":"Unknown filter","reason":"filter_unknown"})",
       "API error 422: Unknown filter\n" + filters, 2},
      {400, R"({"error_code":7,"message":"m","reason":"filter_unavailable"})",
       "API error 400: m\n" + filters, 2},
      {400, R"({"message":"m","reason":"filter_value_unknown"})", "API error 400: m\n" + filters,
       2},
      {422, R"({"message":"m","reason":"sort_field_unknown"})",
       "API error 422: m\nRun this command with --help to see the fields --sort accepts.", 2},
      {422, R"({"message":"m","reason":"search_field_unknown"})",
       "API error 422: m\nRun this command with --help to see the fields that can be searched.", 2},
      {422, R"({"message":"m","reason":"Filter_Unknown"})", "API error 422: m", 2},
      {422, R"({"message":"m","reason":null})", "API error 422: m", 2},
      {401, R"({"message":"bad key"})", "API error 401: bad key", 3},
      {403, R"({"message":"no"})", "API error 403: no", 3},
      {404, R"({"Message":"x"})", "API error 404: x", 4},
      {404, R"({"MESSAGE":"x","REASON":"filter_unknown"})", "API error 404: x\n" + filters, 4},
      {409, R"({"message":"first","Message":"second"})", "API error 409: second", 1},
      {409, R"({"message":"kept","message":null})", "API error 409: kept", 1},
      {405, R"({"message":"m","extra":{"deep":[1]}})", "API error 405: m", 1},
      {429, R"({"message":"slow down"})", "API error 429: slow down", 1},
      {500, "<html><body>Internal</body></html>",
       "API error 500: <html><body>Internal</body></html>", 1},
      {502, "", "API error 502: ", 1},
      // Anything that does not read as the error record gives the whole body.
      {422, R"({"message":""})", R"(API error 422: {"message":""})", 2},
      {422, R"({"error_code":"E1","message":"m"})",
       R"(API error 422: {"error_code":"E1","message":"m"})", 2},
      {422, R"({"error_code":4294967296,"message":"m"})",
       R"(API error 422: {"error_code":4294967296,"message":"m"})", 2},
      {422, R"({"error_code":1.5,"message":"m"})",
       R"(API error 422: {"error_code":1.5,"message":"m"})", 2},
      {422, R"({"error_code":null,"message":"m"})", "API error 422: m", 2},
      {422, R"({"message":5})", R"(API error 422: {"message":5})", 2},
      {422, R"({"message":"m","reason":5})", R"(API error 422: {"message":"m","reason":5})", 2},
      {400, R"(["message"])", R"(API error 400: ["message"])", 2},
      {400, "null", "API error 400: null", 2},
      {400, R"({"message":"m"} x)", R"(API error 400: {"message":"m"} x)", 2},
  };
  for (const auto& c : cases) {
    const Error e = apiFailure(c.status, c.body);
    EXPECT_EQ(e.msg, c.msg) << c.body;
    ASSERT_TRUE(e.exitCode.has_value());
    EXPECT_EQ(*e.exitCode, c.code) << c.status;
  }
}

TEST(Respond, SuccessRendersAndFailureBecomesAnExitError) {
  std::ostringstream out;
  const OutputFormat json;
  EXPECT_TRUE(respond(200, "{\"a\":1}", json, out).ok());
  EXPECT_TRUE(respond(204, "", json, out).ok());
  EXPECT_TRUE(respond(399, "x", json, out).ok());
  EXPECT_EQ(out.str(), "{\n  \"a\": 1\n}\n\nx\n");
  out.str("");
  Status st = respond(400, R"({"message":"bad"})", json, out);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg, "API error 400: bad");
  EXPECT_EQ(st.error().exitCode, 2);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace tolvane::shell
