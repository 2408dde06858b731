/*
 * Drives RetryingDoer with scripted answers, a fixed clock and a fixed random number, so waits can
 * be compared exactly and no test sleeps. run() builds the doer around a ScriptedDoer, sends one
 * request and returns an Outcome with the result, the number of sends, the waits asked for and the
 * notes written. The tests then vary the script, the retry count, the method and the random value.
 */
#include "client/retrying_doer.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace tolvane::client {
namespace {

using std::chrono::milliseconds;

// Answers from a script, one entry per request, and counts what it was sent.
class ScriptedDoer : public http::Doer {
 public:
  // The script must hold at least one entry, since Do reads the front without checking.
  explicit ScriptedDoer(std::deque<Result<http::Response>> script) : script_(std::move(script)) {}
  Result<http::Response> Do(const http::Request&) override {
    ++sent;
    Result<http::Response> next = script_.front();
    // The last entry stays in place and answers all later requests, so a script of one failure
    // fails for as long as the doer keeps trying.
    if (script_.size() > 1) script_.pop_front();
    return next;
  }
  int sent = 0;

 private:
  std::deque<Result<http::Response>> script_;
};

http::Response answer(int status, std::vector<http::Headers::Field> headers = {}) {
  http::Response r;
  r.status = status;
  // Builds text such as "503 Service Unavailable", which the doer uses as the reason in its retry
  // note.
  r.statusText = std::to_string(status) + " " + std::string(http::standardStatusText(status));
  for (auto& [name, value] : headers) r.headers.add(name, value);
  return r;
}

// Friday, 15 January 2027, 08:00:00 GMT, the moment the Retry-After dates below are measured from.
constexpr std::int64_t kNow = 1'800'000'000;

struct Outcome {
  // Starts as an error, so an Outcome that was never filled in cannot pass for a success.
  Result<http::Response> result = Error::plain("not run");
  int sent = 0;
  std::vector<milliseconds> waits;
  std::vector<std::string> notes;
};

// The sleep only records its duration and returns at once. The delays and the Retry-After limit
// are the RetryPolicy defaults, so with random = 0.5 the first backoff is half of 500 ms, which is
// 250 ms.
Outcome run(std::deque<Result<http::Response>> script, int retries, std::string method = "GET",
            double random = 0.5) {
  auto inner = std::make_shared<ScriptedDoer>(std::move(script));
  Outcome out;
  // These closures refer to the local Outcome, so they may be called only while run() is active;
  // the doer that holds them is local too.
  RetryEnvironment env{[&](milliseconds d) { out.waits.push_back(d); }, [=] { return random; },
                       [] { return kNow; },
                       [&](const std::string& line) { out.notes.push_back(line); }};
  RetryingDoer doer(inner, RetryPolicy{.retries = retries}, env);
  http::Request request;
  request.method = method;
  request.url = "http://h/rest/v1/sites";
  out.result = doer.Do(request);
  out.sent = inner->sent;
  return out;
}

TEST(RetryingDoer, RetriesPassingFailuresOfAGetUntilOneSucceeds) {
  const Error refused = Error::transientFailure("Get \"http://h\": Connection refused");
  const struct {
    const char* name;
    Result<http::Response> failure;
    const char* note;
  } cases[] = {
      {"429", answer(429), "retry 1/3 after 0.2 s: 429 Too Many Requests"},
      {"502", answer(502), "retry 1/3 after 0.2 s: 502 Bad Gateway"},
      {"503", answer(503), "retry 1/3 after 0.2 s: 503 Service Unavailable"},
      {"504", answer(504), "retry 1/3 after 0.2 s: 504 Gateway Timeout"},
      {"refused", refused, "retry 1/3 after 0.2 s: Get \"http://h\": Connection refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two failures and a success take three sends and two notes, leaving one of the three allowed
    // retries unused. The first wait of 250 ms prints as "0.2 s".
    Outcome r = run({c.failure, c.failure, answer(200)}, 3);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.result->status, 200);
    EXPECT_EQ(r.sent, 3);
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0], c.note);
  }
}

TEST(RetryingDoer, GivesBackTheLastFailureWhenRetriesRunOut) {
  // The one-entry script repeats its 503: one send plus two retries make three, and the last
  // answer comes back as a result, not as an error.
  Outcome r = run({answer(503)}, 2);
  ASSERT_TRUE(r.result);
  EXPECT_EQ(r.result->status, 503);
  EXPECT_EQ(r.sent, 3);

  Outcome failed = run({Error::transientFailure("reset")}, 1);
  ASSERT_FALSE(failed.result);
  EXPECT_EQ(failed.result.error().msg, "reset");
  EXPECT_EQ(failed.sent, 2);
}

TEST(RetryingDoer, SendsOnceWhatMustNotOrNeedNotBeRepeated) {
  const struct {
    const char* name;
    const char* method;
    Result<http::Response> first;
  } cases[] = {
      {"POST answered 503", "POST", answer(503)},
      {"PUT refused", "PUT", Error::transientFailure("refused")},
      {"DELETE answered 429", "DELETE", answer(429)},
      {"GET answered 500", "GET", answer(500)},
      {"GET answered 404", "GET", answer(404)},
      {"GET with a lasting error", "GET", Error::plain("unsupported protocol scheme \"ftp\"")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The 200 behind the first entry would be returned if the doer sent again, so a wrong retry
    // shows in the count, the waits and the notes.
    Outcome r = run({c.first, answer(200)}, 3, c.method);
    EXPECT_EQ(r.sent, 1);
    EXPECT_TRUE(r.waits.empty());
    EXPECT_TRUE(r.notes.empty());
  }
}

TEST(RetryingDoer, WaitsGrowExponentiallyWithFullJitterUpToTheCap) {
  // random() = 1 shows each step's ceiling; 0.25 a quarter of it.
  Outcome top = run({answer(503)}, 8, "GET", 1.0);
  // The seventh step would be 500 ms * 64 = 32 s, so the last two waits are held at 30 s.
  EXPECT_EQ(top.waits,
            (std::vector<milliseconds>{milliseconds(500), milliseconds(1000), milliseconds(2000),
                                       milliseconds(4000), milliseconds(8000), milliseconds(16000),
                                       milliseconds(30000), milliseconds(30000)}));
  Outcome quarter = run({answer(503)}, 3, "GET", 0.25);
  // A quarter of 500, 1000 and 2000 ms.
  EXPECT_EQ(quarter.waits,
            (std::vector<milliseconds>{milliseconds(125), milliseconds(250), milliseconds(500)}));
}

TEST(RetryingDoer, FollowsRetryAfterInSecondsOrAsADate) {
  const struct {
    const char* value;
    milliseconds wait;
  } cases[] = {
      {"2", milliseconds(2000)},
      {" 0 ", milliseconds(0)},
      {"Fri, 15 Jan 2027 08:00:03 GMT", milliseconds(3000)},  // kNow + 3 s
      {"Fri, 15 Jan 2027 07:59:00 GMT", milliseconds(0)},     // already past
      {"soon", milliseconds(250)},                            // unreadable: backoff
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // A readable Retry-After is waited for exactly, without jitter; only "soon" falls back to
    // backoff, 0.5 * 500 ms = 250 ms.
    Outcome r = run({answer(429, {{"Retry-After", c.value}}), answer(200)}, 1);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.result->status, 200);
    EXPECT_EQ(r.waits, std::vector<milliseconds>{c.wait});
  }
}

TEST(RetryingDoer, ARetryAfterBeyondTheLimitEndsWithThatAnswer) {
  // The first asks for 61 s, just over the 60 s limit, and the date for 300 s. The eleven-digit
  // number is cut to a day, which is still over.
  for (const char* value : {"61", "Fri, 15 Jan 2027 08:05:00 GMT", "99999999999"}) {
    SCOPED_TRACE(value);
    Outcome r = run({answer(503, {{"Retry-After", value}}), answer(200)}, 3);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.result->status, 503);
    EXPECT_EQ(r.sent, 1);
    EXPECT_TRUE(r.waits.empty());
    ASSERT_EQ(r.notes.size(), 1u);
    // rfind from position 0 matches only at the start, so this checks the prefix and leaves the
    // duration open.
    EXPECT_EQ(r.notes[0].rfind("not retrying: Retry-After asks for ", 0), 0u) << r.notes[0];
  }
}

}  // namespace
}  // namespace tolvane::client
