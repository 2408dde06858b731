/*
 * Drives the --all walk against a scripted listing, without a network. A test queues pages with
 * then(), passes fetcher() to allPages directly or through printed(), and checks the rendered text
 * or the error, often with the page numbers asked for. Pages are served by order of call and not
 * by number, so a wrong request shows in asked() and not in the output. The EmitTest cases then
 * tie the combined array to what render prints, as JSON and as a table.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/paging/paging.h"
#include "shell/runtime/render.h"

namespace tolvane::shell {
namespace {

// The tests fill this by position as status, body, headers, so the order of the fields matters.
struct Page {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Answers the scripted pages in order, whatever number is asked for, and records the numbers.
// Past the script it fails as a transport would.
class FakeListing {
 public:
  void then(Page p) { pages_.push_back(std::move(p)); }
  const std::vector<int32_t>& asked() const { return asked_; }

  // The returned function holds a pointer to this object, so the listing must outlive it.
  PageFetcher fetcher() {
    return [this](int32_t number) -> Result<http::Response> {
      // Recorded before the script is checked, so a request that fails counts too. The size is
      // then the one-based number of this call: the first call sees 1 and reads pages_[0].
      asked_.push_back(number);
      if (asked_.size() > pages_.size()) return Error::plain("connection refused");
      const Page& p = pages_[asked_.size() - 1];
      http::Response r;
      r.status = p.status;
      r.body = p.body;
      for (const auto& [name, value] : p.headers) r.headers.add(name, value);
      return r;
    };
  }

 private:
  std::vector<Page> pages_;
  std::vector<int32_t> asked_;
};

// What a list leaf prints for the walk: the combined list rendered in `format`.
std::string printed(FakeListing& listing, const OutputFormat& format = {}) {
  auto list = allPages(listing.fetcher());
  // A failed walk comes back as text, so a comparison with the wanted output shows the error
  // message instead of reading a missing value.
  if (!list.ok()) return "failed: " + list.error().msg;
  std::ostringstream out;
  EXPECT_TRUE(render(list->takeArray(), format, out).ok());
  return out.str();
}

// A page body with consecutive ids: records(50, 2) gives [{"id":50},{"id":51}], and a count of
// zero gives [].
std::string records(int from, int count) {
  std::string body = "[";
  for (int i = from; i < from + count; ++i) {
    body += (i > from ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + "}";
  }
  return body + "]";
}

TEST(AllPagesTest, FollowsNextPageAndPrintsOneCombinedArray) {
  FakeListing listing;
  // Besides joining pages, this covers a header name in another case, a padded page number, and
  // white space around elements. The walk keeps each element's raw text; 1.50 turning into 1.5 and
  // the escaped angle brackets are the work of render.
  listing.then({200, R"([{"id":"a","n":1.50}])", {{"X-Next-Page", "2"}}});
  listing.then({200, R"([ {"id":"b"} , "<s>" ])", {{"x-next-page", " 3 "}}});
  listing.then({200, "[[],{}]", {}});
  EXPECT_EQ(printed(listing),
            "[\n"
            "  {\n"
            "    \"id\": \"a\",\n"
            "    \"n\": 1.5\n"
            "  },\n"
            "  {\n"
            "    \"id\": \"b\"\n"
            "  },\n"
            "  \"\\u003cs\\u003e\",\n"
            "  [],\n"
            "  {}\n"
            "]\n");
  EXPECT_EQ(listing.asked(), (std::vector<int32_t>{1, 2, 3}));
}

TEST(AllPagesTest, EmptyFirstPagePrintsAnEmptyArray) {
  FakeListing listing;
  // A blank X-Next-Page ends the walk just as a missing one does.
  listing.then({200, " [ ] ", {{"X-Next-Page", "  "}}});
  EXPECT_EQ(printed(listing), "[]\n");
}

TEST(AllPagesTest, PageNumbersAreFollowedAsGiven) {
  FakeListing listing;
  listing.then({200, "[1]", {{"X-Next-Page", "3"}}});
  listing.then({200, "[2]", {{"X-Next-Page", "+2"}}});
  listing.then({200, "[3]", {{"X-Next-Page", "-2147483648"}}});
  listing.then({200, "[4]", {{"X-Next-Page", "2147483647"}}});
  listing.then({200, "[5]", {{"X-Next-Page", "0001"}}});
  listing.then({200, "[6]", {{"X-Next-Page", "1"}}});
  listing.then({200, "[7]", {{"X-Next-Page", ""}}});
  EXPECT_EQ(printed(listing), "[\n  1,\n  2,\n  3,\n  4,\n  5,\n  6,\n  7\n]\n");
  // The walk goes wherever the header points: backwards, to negative numbers, and to page 1 again.
  // "+2" and "0001" are read as 2 and 1, and both ends of the 32-bit range are accepted.
  EXPECT_EQ(listing.asked(), (std::vector<int32_t>{1, 3, 2, INT32_MIN, INT32_MAX, 1, 1}));
}

// The two long numbers lie one step outside the 32-bit range on either side. The last text is a
// digit outside ASCII, whose UTF-8 bytes are not between '0' and '9'. The header is padded, yet
// the message quotes the trimmed text.
TEST(AllPagesTest, NextPageThatIsNoPageNumberFails) {
  for (const std::string text :
       {"next", "1.5", "0x10", "2147483648", "-2147483649", "+", "1 2", "٣"}) {
    FakeListing listing;
    listing.then({200, "[1]", {{"X-Next-Page", " " + text + "\t"}}});
    auto s = allPages(listing.fetcher());
    ASSERT_FALSE(s.ok()) << text;
    EXPECT_EQ(s.error().msg, "X-Next-Page was \"" + text + "\", which is not a page number");
    EXPECT_FALSE(s.error().exitCode.has_value());
    EXPECT_EQ(listing.asked().size(), 1u);
  }
}

TEST(AllPagesTest, TruncatedSearchStopsWithTheRecordCountSoFar) {
  FakeListing listing;
  listing.then({200, records(0, 50), {{"X-Next-Page", "2"}}});
  // Truncated and without a next page: still a failure.
  listing.then({200, records(50, 50), {{"X-Search-Truncated", "TRUE"}}});
  // The count of 100 includes the 50 records of the truncated page itself.
  auto s = allPages(listing.fetcher());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().msg,
            "the search index stopped collecting candidates before the other filters ran, so "
            "this listing is incomplete however far it pages (100 records fetched). Narrow the "
            "search term rather than paging on.");
  EXPECT_EQ(s.error().exitCode, 1);
}

TEST(AllPagesTest, TruncatedReadsTheFirstValueTrimmedIgnoringCase) {
  const std::vector<std::pair<std::vector<std::string>, bool>> cases = {
      {{}, false},        {{"true"}, true}, {{" True "}, true},
      {{"false"}, false}, {{"yes"}, false}, {{"1"}, false},
      {{""}, false},      {{"tru"}, false}, {{"false", "true"}, false},
  };
  for (const auto& [values, want] : cases) {
    http::Headers h;
    // Added under a lower-case name while truncated() asks in mixed case, so this also relies on
    // header lookup ignoring case.
    for (const auto& v : values) h.add("x-search-truncated", v);
    EXPECT_EQ(truncated(h), want) << (values.empty() ? "<absent>" : values[0]);
  }
}

TEST(AllPagesTest, PageThatIsNotAListFails) {
  for (const std::string body : {R"({"id":1})", "", "[1,", "<html>"}) {
    FakeListing listing;
    // A good first page puts the failure in the middle of the walk. Two requests in all show that
    // the bad page's own X-Next-Page is not followed.
    listing.then({200, "[0]", {{"X-Next-Page", "2"}}});
    listing.then({200, body, {{"X-Next-Page", "3"}}});
    auto s = allPages(listing.fetcher());
    ASSERT_FALSE(s.ok()) << body;
    const std::string prefix = "--all expects a list, and this response is not one: ";
    EXPECT_EQ(s.error().msg.rfind(prefix, 0), 0u) << s.error().msg;
    // Something must follow the prefix: the reason the body could not be split.
    EXPECT_GT(s.error().msg.size(), prefix.size());
    EXPECT_EQ(listing.asked().size(), 2u);
  }
}

TEST(AllPagesTest, ErrorStatusBecomesAnAPIFailureAndDropsEarlierPages) {
  FakeListing listing;
  listing.then({200, "[1]", {{"X-Next-Page", "2"}}});
  // Checked before the list shape and the paging headers.
  listing.then({404, R"({"message":"gone"})", {{"X-Search-Truncated", "true"}}});
  auto s = allPages(listing.fetcher());
  ASSERT_FALSE(s.ok());
  // Compared with apiFailure's own result, so its wording can change without touching this test.
  EXPECT_EQ(s.error().msg, apiFailure(404, R"({"message":"gone"})").msg);
  EXPECT_EQ(s.error().exitCode, 4);
}

TEST(AllPagesTest, TransportErrorIsReturnedUnchanged) {
  FakeListing listing;
  // The script has no second page, so the request for page 9 gets the fake's connection error,
  // which must arrive without a prefix.
  listing.then({200, "[1]", {{"X-Next-Page", "9"}}});
  auto s = allPages(listing.fetcher());
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().msg, "connection refused");
  EXPECT_EQ(listing.asked(), (std::vector<int32_t>{1, 9}));
}

TEST(EmitTest, PrintsWhatRenderPrintsForTheCombinedArray) {
  // Elements that render has to rewrite or order with care: a repeated member, numbers in several
  // notations, nested empty containers, and escapes including a surrogate pair.
  const std::vector<std::string> elements = {R"({"b":1,"a":"<x>&","a":"dup"})",
                                             R"([1e2, 0.000001, 1e21, -0, 12345678901234567890])",
                                             R"({"nested":{"z":[],"y":{},"x":[{"q":null}]}})",
                                             R"("line\nbreak \u2028")",
                                             "true",
                                             "null",
                                             R"("\u00e9 \ud83d\ude00")",
                                             "{}",
                                             "[]"};
  std::string joined = "[";
  for (std::size_t i = 0; i < elements.size(); ++i) joined += (i ? "," : "") + elements[i];
  joined += "]";

  const OutputFormat json;
  std::ostringstream whole;
  ASSERT_TRUE(render(joined, json, whole).ok());
  CombinedList list;
  // Each element arrives as a page of its own, so every comma in the combined text comes from
  // CombinedList.
  for (const auto& e : elements) ASSERT_TRUE(appendPage(list, "[" + e + "]").ok());
  std::ostringstream combined;
  ASSERT_TRUE(render(list.takeArray(), json, combined).ok());
  EXPECT_EQ(combined.str(), whole.str());
}

TEST(EmitTest, TableFormatRendersTheCombinedArrayAsOneTable) {
  FakeListing listing;
  listing.then({200, R"([{"id":"1","name":"A"}])", {{"X-Next-Page", "2"}}});
  listing.then({200, R"([{"id":"22","name":"B"}])", {}});
  // One heading and shared column widths show that the pages were joined before rendering.
  EXPECT_EQ(printed(listing, {"table", ""}), "id  name\n1   A\n22  B\n");
}

}  // namespace
}  // namespace tolvane::shell
