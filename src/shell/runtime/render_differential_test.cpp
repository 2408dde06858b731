// The streaming renderers and the validator against the plain forms they must equal byte
// for byte: on the fuzz corpora, each file whole and cut short, and on listings built to
// defeat the shortcuts taken for records that repeat the previous record's names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/json/scan.h"
#include "platform/json/validate_reference.h"
#include "shell/output/table.h"
#include "shell/output/table_reference.h"
#include "shell/runtime/render.h"

namespace tolvane::shell {
namespace {

// The corpus files' bytes; a render corpus file is also split at its first NUL, as the render
// fuzz target reads it (--columns text, then the body).
std::vector<std::string> corpusBodies() {
  std::vector<std::string> bodies;
  const std::filesystem::path root = std::filesystem::path(TOLVANE_SOURCE_DIR) / "fuzz" / "corpus";
  for (const char* target : {"render_fuzz", "json_fuzz"}) {
    for (const auto& entry : std::filesystem::directory_iterator(root / target)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
        bodies.push_back(text.substr(nul + 1));
      }
      bodies.push_back(std::move(text));
    }
  }
  return bodies;
}

// Checks JSON output, the table with and without columns, and the validator's verdict and
// message. Returns whether the text was JSON, for callers that want both kinds covered.
bool expectSameAsReference(std::string_view body) {
  std::ostringstream out;
  EXPECT_TRUE(render(body, OutputFormat{}, out).ok()) << body;
  EXPECT_EQ(out.str(), reference::indented(body)) << body;

  const Status now = json::validate(body);
  const Status before = json::reference::validate(body);
  EXPECT_EQ(now.ok(), before.ok()) << body;
  if (!now.ok() && !before.ok()) {
    EXPECT_EQ(now.error().msg, before.error().msg) << body;
  }

  const std::optional<std::vector<std::string>> columnChoices[] = {
      std::nullopt, std::vector<std::string>{"name", "id", "missing"}};
  for (const auto& columns : columnChoices) {
    out.str("");
    const Status st = renderTable(body, columns, out);
    Result<std::string> ref = reference::table(body, columns);
    EXPECT_EQ(st.ok(), ref.ok()) << body;
    if (st.ok() && ref.ok()) {
      EXPECT_EQ(out.str(), *ref) << body;
    }
    if (!st.ok() && !ref.ok()) {
      EXPECT_EQ(st.error().msg, ref.error().msg) << body;
    }
  }
  return now.ok();
}

TEST(RenderDifferential, CorpusFilesWholeAndCutShort) {
  const std::vector<std::string> bodies = corpusBodies();
  ASSERT_FALSE(bodies.empty()) << "no corpus under " << TOLVANE_SOURCE_DIR;
  bool sawJson = false;
  bool sawOther = false;
  for (const std::string& body : bodies) {
    // Every cut of a small file, an even spread of cuts of a large one.
    const std::size_t step = body.size() <= 512 ? 1 : body.size() / 97;
    for (std::size_t cut = 0; cut < body.size(); cut += step) {
      (expectSameAsReference(std::string_view(body).substr(0, cut)) ? sawJson : sawOther) = true;
    }
    (expectSameAsReference(body) ? sawJson : sawOther) = true;
  }
  EXPECT_TRUE(sawJson && sawOther) << "the corpora should hold JSON and other text";
}

TEST(RenderDifferential, ListingsWhoseRecordsChangeTheirNames) {
  const char* cases[] = {
      // Same names, unsorted: the order of the first record is reused.
      R"([{"id":1,"name":"a","b":true},{"id":2,"name":"b","b":false}])",
      // A later record's name longer, shorter, or the same letters escaped or quoted inside.
      R"([{"name":"a","id":1},{"namex":"b","id":2}])",
      R"([{"name":"a","id":1},{"nam":"b","id":2}])",
      R"([{"name":"a","id":1},{"n\u0061me":"b","id":2},{"name":"c","id":3}])",
      R"([{"name":"a","id":1},{"name\"":"b","id":2}])",
      R"([{"name":"a","id":1},{"name\\":"b","id":2}])",
      // More or fewer members, another order, repeats, an empty record in between.
      R"([{"b":1,"a":2},{"b":1,"a":2,"0":3},{"b":1},{"a":1,"b":2},{},{"b":1,"a":2}])",
      R"([{"b":1,"b":2,"a":3},{"b":4,"b":5,"a":6},{"b":7,"a":8,"b":9}])",
      // Names the writer escapes or that are not ASCII: never taken as plain.
      R"([{"<b>":1,"a":2},{"<b>":3,"a":4}])",
      "[{\"\xC3\xA9\":1,\"a\":2},{\"\xC3\xA9\":3,\"a\":4},{\"\xFF\":5,\"a\":6}]",
      // Nested records at one depth whose names change; white space around names.
      R"([{"p":{"y":1,"x":2}},{"p":{"x":1,"y":2}},{"p":{"y":1,"x":2,"z":{}}}])",
      "[ { \"b\" : 1 ,\n\"a\"\t: 2 } , {\"b\":1, \"a\" :2} ]",
      // A name cut off at the end of the text, where the shortcut would read past it.
      R"([{"name":1},{"name)",
      R"([{"name":1},{"nam)",
      R"({"b":{"d":1,"c":2},"a":[{"d":1,"c":2},{"d":1,"c":2}]})",
      // Nested objects read ahead of their writing, and others at their depth coming between:
      // two in one record, repeated names, objects in an array written before a nested one.
      R"([{"p":{"b":1,"a":2},"q":{"d":3,"c":4}},{"q":{"c":1},"p":{"a":{"z":1,"y":2}}}])",
      R"([{"p":{"x":1},"p":{"y":2}},{"p":{"y":3},"p":{"x":4,"w":{}}}])",
      R"([{"b":{"m":{"k":1}},"a":[{"x":{"q":2}},{"m":{"k":3}}]},{"b":{"m":{"k":4}},"a":[]}])",
      R"({"a":{"b":{"c":{"d":1,"e":{}}}},"f":{"g":[{"h":{"i":2}}]},"c":{ }})",
  };
  for (const char* body : cases) expectSameAsReference(body);

  // Records drawn from one template with one name changed now and then.
  std::mt19937 rng(22);
  const char* names[] = {"id", "name", "state", "st", "statex", "a\\u0062", "<x>", "id"};
  std::string listing = "[";
  for (int r = 0; r < 300; ++r) {
    if (r > 0) listing += ',';
    listing += '{';
    for (int m = 0; m < 4; ++m) {
      const bool changed = rng() % 8 == 0;
      if (m > 0) listing += ',';
      listing += '"';
      listing += changed ? names[rng() % std::size(names)] : names[m];
      listing += "\":" + std::to_string(rng() % 100);
    }
    listing += '}';
  }
  listing += ']';
  EXPECT_TRUE(expectSameAsReference(listing));
}

TEST(RenderDifferential, EdgesOfTheInput) {
  const auto nested = [](int depth, const char* open, const char* close) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
  };
  const std::string cases[] = {
      nested(json::kMaxDepth, "[", "]"),
      nested(json::kMaxDepth + 1, "[", "]"),
      nested(json::kMaxDepth - 1, "{\"a\":[", "]}"),
      nested(json::kMaxDepth, "[", ""),
      "[1e400]",
      "[-1e400, 1e-400, 0.1e999999999]",
      "1" + std::string(400, '0'),
      "[12345678901234567890, 0.30000000000000004, 1E+2, -0.0, 100e-2]",
      "{\"\xFF\":\"\xC3\",\"\xED\xA0\x80\":1,\"a\":\"\xF4\x90\x80\x80\"}",
      R"(["\ud800","\udc00x","\ud83d\ude00","\u2028\u2029<>&"])",
      "[\"a\x01\"]",
      R"({"a":[1,2)",
      "\"abc",
      "tru",
      "-",
      "1.",
      "1e",
      "[1,]",
      R"({"a" 1})",
      R"(["\x"])",
      R"(["\u12g4"])",
      "",
      " \n\t",
      "<html>Bad Gateway</html>",
      R"({"a":1}})",
      std::string("\0", 1),
  };
  for (const std::string& body : cases) expectSameAsReference(body);
}

}  // namespace
}  // namespace tolvane::shell
