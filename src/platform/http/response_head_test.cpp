/*
 * Feeds the head parser lines with their endings and compares the status, status text and fields,
 * or the exact error text. feedAll() stops at the first refused line, so the error it returns
 * belongs to that line.
 */
#include "platform/http/response_head.h"

#include <gtest/gtest.h>

namespace tolvane::http::detail {
namespace {

using Fields = std::vector<Headers::Field>;

// Feeds the lines; returns the error, or "" when every line was accepted.
std::string feedAll(ResponseHead& head, const std::vector<std::string_view>& lines) {
  for (std::string_view line : lines) {
    if (!head.feed(line)) return head.error();
  }
  return "";
}

TEST(ResponseHead, ReadsStatusAndFields) {
  ResponseHead head;
  // Covers spaces around a value, a field whose value is empty but which is still kept, and a
  // folded line joined to the field before it.
  EXPECT_EQ(feedAll(head, {"HTTP/1.1 404 Not Here\r\n", "Content-Type:  application/json \r\n",
                           "X-Next-Page:\r\n", "X-Folded: a\r\n", "\t b \r\n", "\r\n"}),
            "");
  EXPECT_TRUE(head.complete());
  EXPECT_EQ(head.status(), 404);
  EXPECT_EQ(head.statusText(), "404 Not Here");
  EXPECT_EQ(
      head.headers().all(),
      (Fields{{"Content-Type", "application/json"}, {"X-Next-Page", ""}, {"X-Folded", "a b"}}));
}

TEST(ResponseHead, StatusTextFallsBackToTheStandardText) {
  // A missing phrase falls back to the standard text with or without a space after the code; 599
  // has none, so the number stands alone.
  const std::pair<std::string_view, std::string> cases[] = {
      {"HTTP/2 204\r\n", "204 No Content"},
      {"HTTP/1.1 404 \r\n", "404 Not Found"},
      {"HTTP/1.0 200 Fine by me\r\n", "200 Fine by me"},
      {"HTTP/1.1 599\r\n", "599"},
  };
  for (const auto& [line, want] : cases) {
    ResponseHead head;
    EXPECT_EQ(feedAll(head, {line, "\r\n"}), "");
    EXPECT_EQ(head.statusText(), want);
  }
}

TEST(ResponseHead, KeepsOnlyTheFinalResponseAndIgnoresTrailers) {
  ResponseHead head;
  // The second status line drops X-Interim, and X-Trailer is accepted but not stored because the
  // head is already complete.
  EXPECT_EQ(feedAll(head, {"HTTP/1.1 100 Continue\r\n", "X-Interim: 1\r\n", "\r\n",
                           "HTTP/1.1 200 OK\r\n", "X-Final: 1\r\n", "\r\n", "X-Trailer: 1\r\n"}),
            "");
  EXPECT_EQ(head.status(), 200);
  EXPECT_EQ(head.headers().all(), (Fields{{"X-Final", "1"}}));
}

TEST(ResponseHead, RefusesLinesItCannotRead) {
  // Each case fails on its last line, and the message quotes that line without its ending.
  const std::pair<std::vector<std::string_view>, std::string> cases[] = {
      {{"HTTP/1.1 200 OK\r\n", "no colon here\r\n"}, "malformed header line \"no colon here\""},
      {{"HTTP/1.1 200 OK\r\n", "Bad Name: x\r\n"}, "malformed header line \"Bad Name: x\""},
      {{"HTTP/1.1 200 OK\r\n", ": x\r\n"}, "malformed header line \": x\""},
      {{"HTTP/1.1 200 OK\r\n", " folded first\r\n"}, "malformed header line \" folded first\""},
      {{"ICY 200 OK\r\n"}, "malformed HTTP status line \"ICY 200 OK\""},
      {{"HTTP/1.1 20x OK\r\n"}, "malformed HTTP status line \"HTTP/1.1 20x OK\""},
      {{"HTTP/1.1 2000\r\n"}, "malformed HTTP status line \"HTTP/1.1 2000\""},
  };
  for (const auto& [lines, want] : cases) {
    ResponseHead head;
    EXPECT_EQ(feedAll(head, lines), want);
    // feed() looks at error_ before anything else, so even a well-formed field line is refused
    // after a failure.
    EXPECT_FALSE(head.feed("X-After: 1\r\n"));  // stays refused
  }
}

}  // namespace
}  // namespace tolvane::http::detail
