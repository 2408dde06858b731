/*
 * Exercises render() from body to stream: literal cases pin down the JSON and table output, a
 * failing stream shows that write errors come back, and two broader tests cover depth and variety.
 * The fixture shares one format and one string stream, so what a test sets stays in force for its
 * later calls. The depth test writes into ExpectingBuf on a small stack, while the random test
 * compares results with the reference forms.
 */
#include "shell/runtime/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>

#include "platform/json/json.h"
#include "shell/output/table_reference.h"
#include "tests/support/nesting.h"
#include "tests/support/small_stack.h"

namespace tolvane::shell {
namespace {

class RenderTest : public ::testing::Test {
 protected:
  // Empties the text first so that each call returns only its own output; str("") leaves the
  // stream's error flags alone. Success is expected here, so a case that may fail calls render()
  // directly.
  std::string rendered(std::string_view body) {
    out_.str("");
    Status st = render(body, format_, out_);
    EXPECT_TRUE(st.ok()) << body;
    return out_.str();
  }

  OutputFormat format_;
  std::ostringstream out_;
};

TEST_F(RenderTest, JsonIsReencodedIndented) {
  // Members come out sorted by name and the last of a repeated name wins, so a:1, a:2 gives 2.
  // Text the validator refuses, such as 1e400 or an object with trailing words, comes back
  // unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"", "\n"},
      {R"({"b":1,"a":"<x>"})", "{\n  \"a\": \"\\u003cx\\u003e\",\n  \"b\": 1\n}\n"},
      {"[1.50, 1e2, 12345678901234567890, 1e21, 1e-7]",
       "[\n  1.5,\n  100,\n  12345678901234567000,\n  1e+21,\n  1e-7\n]\n"},
      {" {} ", "{}\n"},
      {"[]", "[]\n"},
      {"\"hello\"", "\"hello\"\n"},
      {R"({"a":1,"a":2,"b":{"d":[],"c":{}}})",
       "{\n  \"a\": 2,\n  \"b\": {\n    \"c\": {},\n    \"d\": []\n  }\n}\n"},
      {"<html>Bad Gateway</html>", "<html>Bad Gateway</html>\n"},
      {"{\"a\":1} trailing", "{\"a\":1} trailing\n"},
      {"1e400", "1e400\n"},
  };
  for (const auto& [body, want] : cases) EXPECT_EQ(rendered(body), want) << body;
}

TEST_F(RenderTest, FormatSelectsTableOnlyWhenExactlyTable) {
  const std::string body = R"([{"id":1,"name":"A"}])";
  format_.format = "table";
  EXPECT_EQ(rendered(body), "id  name\n1   A\n");
  format_.columns = " name ,, ";
  EXPECT_EQ(rendered(body), "name\nA\n");
  // Only blanks and a comma name no column, so the table chooses its columns as it does for empty
  // text.
  format_.columns = " , ";
  EXPECT_EQ(rendered(body), "id  name\n1   A\n");
  const std::string json = "[\n  {\n    \"id\": 1,\n    \"name\": \"A\"\n  }\n]\n";
  for (const char* other : {"TABLE", "yaml", "", "table "}) {
    format_.format = other;
    EXPECT_EQ(rendered(body), json) << other;
  }
}

TEST_F(RenderTest, TableErrorsAndWriteFailuresComeBack) {
  format_.format = "table";
  Status st = render(R"([{"nested":{"a":1}}])", format_, out_);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg, "no scalar fields to show as a table; use --format json");

  format_.format = "json";
  // The flag stays set, so it covers both the indented output and the text copied unchanged below.
  out_.setstate(std::ios::failbit);
  st = render("{\"a\":1}", format_, out_);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg.rfind("write output", 0), 0u);
  st = render("not json", format_, out_);
  EXPECT_FALSE(st.ok());
}

// Checks what is written against the expected text as it arrives: the indented form of
// deep nesting runs to hundreds of megabytes, which is then not held twice.
class ExpectingBuf : public std::streambuf {
 public:
  explicit ExpectingBuf(const std::string& want) : want_(want) {}
  // Where the output first differs from the expected text (its length when the output
  // stopped short), or npos when it is the same.
  std::size_t firstDifference() const {
    if (differs_ != std::string::npos) return differs_;
    return at_ == want_.size() ? std::string::npos : at_;
  }

 protected:
  // Reports all bytes as taken even after a mismatch, so render() runs to its end and the test
  // asks for the difference afterwards.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    check(s, static_cast<std::size_t>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    check(&ch, 1);
    return c;
  }

 private:
  void check(const char* s, std::size_t n) {
    if (differs_ == std::string::npos) {
      // Until a difference is recorded, at_ never passes the end of want_, so the subtraction
      // cannot wrap.
      const std::size_t k = std::min(n, want_.size() - at_);
      // k < n means the output runs past the expected text, a difference even when the first k
      // bytes match. With "abc" expected and "ab" then "cd" written, the second call has k = 1 and
      // sets differs_ to 2 + 1 = 3.
      if (k < n || std::memcmp(s, want_.data() + at_, k) != 0) {
        std::size_t i = 0;
        while (i < k && s[i] == want_[at_ + i]) ++i;
        differs_ = at_ + i;
      }
    }
    at_ += n;
  }

  // Held by reference: the expected text must outlive the buffer.
  const std::string& want_;
  std::size_t at_ = 0;
  std::size_t differs_ = std::string::npos;
};

TEST(RenderDeepNesting, AsDeepAsTheReaderAcceptsRendersOnASmallStack) {
  const auto limit = static_cast<std::size_t>(json::kMaxDepth);
  for (const tolvane::testing::Nesting& shape :
       {tolvane::testing::Nesting{"a"}, tolvane::testing::Nesting{"o"},
        tolvane::testing::Nesting{"ao"}}) {
    for (const std::size_t depth :
         {std::size_t{1001}, limit - 1, limit, limit + 1, std::size_t{100000}}) {
      const bool accepted = depth <= limit;
      // The table's row and its cell: two of the levels are the listing and the record.
      const std::string listing = "[{\"id\":1,\"deep\":" + shape.body(depth - 2) + "}]";
      const std::string body = shape.body(depth);
      struct Case {
        const char* format;
        const char* columns;
        const std::string& body;
        std::function<std::string()> accepted;  // the output when the depth is accepted
      };
      // Each expected text is built only when its case runs, and only for an accepted depth. The
      // callbacks refer to this iteration's locals, so they must not outlive it. Without --columns
      // the nested "deep" field is left out and only id shows.
      const Case cases[] = {
          {"json", "", body, [&] { return shape.indented(depth); }},
          {"table", "id,deep", listing,
           [&] { return "id  deep\n1   " + shape.cell(depth - 2) + "\n"; }},
          {"table", "", listing, [] { return std::string("id\n1\n"); }},
      };
      for (const Case& c : cases) {
        SCOPED_TRACE(shape.levels + " " + std::to_string(depth) + " " + c.format + " " + c.columns);
        // Past the limit the body is not JSON to the program, and is shown as it came.
        const std::string want = accepted ? c.accepted() : c.body + "\n";
        ExpectingBuf buf(want);
        std::ostream out(&buf);
        Status st = Status::success();
        // Far below what one recursive call per level needs.
        tolvane::testing::runOnStack(256 << 10, [&] {
          OutputFormat format;
          format.format = c.format;
          format.columns = c.columns;
          st = render(c.body, format, out);
        });
        EXPECT_TRUE(st.ok());
        EXPECT_EQ(buf.firstDifference(), std::string::npos) << "of " << want.size();
      }
    }
  }
}

// Random documents with the features that stress the streaming writer: unsorted and
// repeated names, escapes, odd numbers, nesting and white space.
std::string randomDocument(std::mt19937& rng, int depth) {
  static const char* names[] = {"a", "b", "B", "id", "\\u0061", "<x>", "\xC3\xA9", "a\\n", ""};
  static const char* scalars[] = {"0",
                                  "-0",
                                  "1.50",
                                  "1e2",
                                  "12345678901234567890",
                                  "1e-7",
                                  "0.1e1",
                                  "true",
                                  "false",
                                  "null",
                                  "\"s\"",
                                  "\"<&>\"",
                                  "\"\\ud83d\"",
                                  "\"\xE2\x80\xA8\"",
                                  "\"\xFF\"",
                                  "\"t\\u0041b\"",
                                  "123.456e-3",
                                  "-2.5E+30"};
  const int pick = static_cast<int>(rng() % 10);
  const char* ws[] = {"", " ", "\n\t", "\r\n  "};
  auto space = [&] { return std::string(ws[rng() % 4]); };
  // Depth 5 always gives a scalar, which ends the recursion. Above it, picks 0 to 4 give a scalar,
  // 5 to 7 an object, and 8 or 9 an array.
  if (depth > 4 || pick < 5) return scalars[rng() % std::size(scalars)];
  const int n = static_cast<int>(rng() % 5);
  std::string out = pick < 8 ? "{" : "[";
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += ",";
    out += space();
    if (pick < 8) out += std::string("\"") + names[rng() % std::size(names)] + "\"" + space() + ":";
    out += space() + randomDocument(rng, depth + 1) + space();
  }
  out += pick < 8 ? "}" : "]";
  return out;
}

TEST_F(RenderTest, StreamingOutputEqualsReadingAndWritingValues) {
  std::mt19937 rng(20240611);
  for (int i = 0; i < 3000; ++i) {
    std::string body = randomDocument(rng, 0);
    // One round in seven joins two documents in an array, giving the table two elements whose
    // names may differ.
    if (i % 7 == 0) body = "[" + body + "," + randomDocument(rng, 0) + "]";
    EXPECT_EQ(rendered(body), reference::indented(body)) << body;
    format_.format = "table";
    out_.str("");
    // A table may rightly fail, for instance when no field is scalar; the reference must then fail
    // too.
    Status st = render(body, format_, out_);
    auto ref = reference::table(body, std::nullopt);
    ASSERT_EQ(st.ok(), ref.ok()) << body;
    if (st.ok()) {
      EXPECT_EQ(out_.str(), *ref) << body;
    }
    // rendered() uses format_, so JSON has to be back before the next round.
    format_.format = "json";
  }
}

}  // namespace
}  // namespace tolvane::shell
