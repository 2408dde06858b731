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

// The table, with the given columns or the ones it finds, against the value-based table.
bool expectSameTable(std::string_view body,
                     const std::optional<std::vector<std::string>>& columns = std::nullopt) {
  std::ostringstream out;
  const Status st = renderTable(body, columns, out);
  Result<std::string> ref = reference::table(body, columns);
  EXPECT_EQ(st.ok(), ref.ok()) << body;
  if (st.ok() && ref.ok()) {
    EXPECT_EQ(out.str(), *ref) << body;
  }
  if (!st.ok() && !ref.ok()) {
    EXPECT_EQ(st.error().msg, ref.error().msg) << body;
  }
  return st.ok() && ref.ok();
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

  expectSameTable(body);
  expectSameTable(body, std::vector<std::string>{"name", "id", "missing"});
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

// The validator passes over a name that repeats, byte for byte, the previous object's at
// the same place: a near copy must still be checked in full. A control character, a
// broken escape or an unclosed quote where the copy would end, objects deeper and wider
// than the names it keeps, and a listing with each byte of its last record changed to each
// byte that matters.
TEST(RenderDifferential, NamesRepeatedOrNearlyRepeated) {
  const std::string cases[] = {
      R"([{"abcdefghijklmn":1},{"abcdefghijklmn":2},{"abcdefghijklmno":3},{"abcdefghijklmno":4}])",
      "[{\"abcdefghijklmn\":1},{\"abcdefghijklm\x01\":2}]",
      R"([{"abcdefghijklmn":1},{"abcdefghijk\u00":2}])",
      R"([{"ab":1},{"ab\":2}])",
      R"([{"ab":1},{"ab":2,"ab)",
      R"({"a":{"ab":1},"b":{"ab":2}})",
  };
  for (const std::string& body : cases) expectSameAsReference(body);

  // Forty members a record and records nested ten deep, the flaw far in or deep down.
  std::string wide = "[";
  std::string deep = "[";
  for (int r = 0; r < 3; ++r) {
    if (r > 0) wide += ',', deep += ',';
    wide += '{';
    for (int m = 0; m < 40; ++m) {
      if (m > 0) wide += ',';
      wide += "\"m" + std::to_string(m) + (r == 2 && m == 35 ? "\t" : "") + "\":1";
    }
    wide += '}';
    for (int d = 0; d < 10; ++d) deep += R"({"n":1,"in":)";
    deep += r == 2 ? "\"x\"" : "0";
    for (int d = 0; d < 10; ++d) deep += '}';
  }
  wide += ']';
  deep += ']';
  EXPECT_FALSE(expectSameAsReference(wide));
  EXPECT_TRUE(expectSameAsReference(deep));
  std::string deepFlawed = deep;
  deepFlawed.insert(deepFlawed.rfind("\"in\"") + 2, "\x02");
  EXPECT_FALSE(expectSameAsReference(deepFlawed));

  std::string listing = "[";
  for (int r = 0; r < 6; ++r) {
    if (r > 0) listing += ',';
    listing += R"({"id":1,"a_name_of_16_b":2,"name":{"x":3,"z":[4]}})";
  }
  listing += ']';
  ASSERT_TRUE(expectSameAsReference(listing));
  const std::size_t lastRecord = listing.rfind("{\"id\"");
  for (std::size_t at = lastRecord; at < listing.size(); ++at) {
    for (const char c : {'\x01', '\\', '"', '\xFF', 'y'}) {
      std::string changed = listing;
      changed[at] = c;
      expectSameAsReference(changed);
    }
  }
}

// Strings the writer and the table copy as they came (accented letters, escapes written the
// same way) next to ones that look alike but are written otherwise, in records with
// names, a note, a list and null, at every offset from a 16-byte block's start.
TEST(RenderDifferential, TextCopiedAsItCameOrRewritten) {
  const char* pieces[] = {
      "Bj\xC3\xB6rn", "H\xC3\xA5kon", "Chlo\xC3\xA9", "\xE2\x82\xAC 12\xE2\x80\xA6",
      "\xF0\x9F\x98\x80", R"(say \"hi\")", R"(C:\\dir)", R"(\b\f\n\r\t)", R"(end\\)",
      R"(\u003c\u2029\u0001)",
      // Written otherwise: \/ and \u escapes, U+2028 and U+2029, invalid or overlong UTF-8.
      R"(a\/b)", R"(\u00e9)", R"(\u00E9)", R"(\u003c)", R"(\u001f)", R"(\ud83d\ude00)", R"(\ud800)",
      "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xA7", "\xC3", "\xE2\x82", "\xC0\xAF",
      "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xFF",
      // Shown otherwise in a cell: C1 controls and DEL; escaped by the writer: <, > and &.
      "\xC2\x85", "\xC2\x9F", "\xC2\xA0", "\x7F", "<&>"};
  for (const char* piece : pieces) {
    std::string listing = "[";
    for (int offset = 0; offset < 18; ++offset) {
      if (offset > 0) listing += ',';
      const std::string text = std::string(static_cast<std::size_t>(offset), 'x') + piece;
      listing += R"({"name":")" + text + R"(","note":")" + text + piece + R"(y","tags":[")" + text +
                 R"("],"id":null})";
    }
    listing += ']';
    expectSameAsReference(listing);
  }

  // People records drawn from those pieces, the names repeating so the shortcuts apply.
  std::mt19937 rng(35);
  std::string listing = "[";
  for (int r = 0; r < 400; ++r) {
    if (r > 0) listing += ',';
    const auto pick = [&] { return std::string(pieces[rng() % std::size(pieces)]); };
    listing += R"({"id":"acc_)" + std::to_string(r) + R"(","name":")" + pick() + " " + pick() +
               R"(","note":)" + (rng() % 2 ? "null" : "\"" + pick() + " " + pick() + "\"") +
               R"(,"tags":[")" + pick() + R"("],"balance":)" + std::to_string(rng() % 1000) + "}";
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
      nested(json::kMaxDepth / 2, "{\"b\":1,\"a\":[", "]}"),
      nested(json::kMaxDepth / 2 + 1, "[{\"a\":", "}]"),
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

// The table's own row walks: columns guessed from the first row and measured on the way,
// cells copied from the body when they are their own text, rows split by the tabs and line
// breaks in their cells.

TEST(RenderDifferential, TableColumnsFoundWhileMeasuring) {
  const char* cases[] = {
      // The first row names every column, fewer in later rows, or in another order.
      R"([{"id":1,"b":"x"},{"b":"yy"},{"b":"z","id":333}])",
      // A later row adds a column, early or on the very last row.
      R"([{"id":1},{"id":2,"a":"wide cell"},{"id":3}])",
      R"([{"id":1},{"id":2},{"id":3,"zz":true}])",
      // A name that is only nested in the first row becomes a column when scalar later.
      R"([{"id":1,"p":{"x":1}},{"id":2,"p":[1]},{"id":3,"p":"now"}])",
      // Repeated names: only the last value counts, also when a later row turns it scalar.
      R"([{"a":1,"a":{}},{"a":{},"a":2}])",
      R"([{"a":1,"b":{}},{"b":{},"b":3,"a":4}])",
      // The first row has no scalar member, or is empty; a later one has.
      R"([{"o":{}},{"o":1}])",
      R"([{},{"a":"x"},3,"s",{"a":"yy"}])",
  };
  for (const char* body : cases) EXPECT_TRUE(expectSameTable(body)) << body;
}

TEST(RenderDifferential, TableCellsSplitAndCopied) {
  const std::string cases[] = {
      // Tabs and line breaks in the first, a middle and the last column, at the ends of a
      // cell, and a cell that is only a line break.
      R"([{"a":"x\ny","b":"1","c":"2"},{"a":"1","b":"long\tcell","c":"z"}])",
      R"([{"a":"1","b":"2","c":"tail\n"},{"a":"\n","b":"\t","c":""},{"a":"3","b":"4","c":"5"}])",
      R"([{"a":"\n\n\t","b":"\t\n","c":"q"},{"a":"w","b":"e","c":"r"}])",
      // Values that are or are not their own cell text, next to a split cell.
      R"([{"n":"a\nb","i":12345678901234567,"f":1.50,"g":-0,"h":0.00001,"j":1e5,"k":-12})",
      R"([{"t":true,"f":false,"z":null,"d":"x\u007fy","u":"\u00e9\u2028","l":"<&>"}])",
      // Strings of 15 to 17 bytes and escapes just before the closing quote.
      R"([{"a":"0123456789abcde","b":"0123456789abcdef","c":"0123456789abcdefg","d":"\\"}])",
      R"([{"a":"0123456789abcd\"","b":"0123456789abcde\n"}])",
      // Nested values holding brackets, quotes and backslashes in their strings.
      R"([{"a":1,"o":{"s":"}]\"[{","t":["\\",{"u":"]"}],"v":{}},"b":"x"},{"a":2,"o":[],"b":"y"}])",
      // White space around names, colons and values, in and between rows.
      "[ {\"b\" :\t\"x\" , \"a\":\n1 } ,{ \"b\" :\t\"yy\" , \"a\":\n22 } ]",
      // White space after a colon that the previous row's member head did not have.
      "[{\"a\":1,\"b\":\"x\"},{\"a\":\n\t 2,\"b\":  \"y\"},{\"a\":3,\"b\":\"z\"}]",
      // A single object instead of a listing.
      R"({"id":"one","note":"two\nlines"})",
  };
  for (const std::string& body : cases) {
    EXPECT_TRUE(expectSameTable(body)) << body;
    EXPECT_TRUE(expectSameTable(body, std::vector<std::string>{"b", "a", "o", "b"})) << body;
  }

  // Escapes, quotes and brackets inside a skipped container at every place in a 16-byte
  // block, and containers that end near the end of the text.
  for (std::size_t pad = 0; pad < 40; ++pad) {
    const std::string text = std::string(pad, 'x') + R"(\"]}\\[{)";
    const std::string body =
        R"([{"a":1,"o":{"s":")" + text + R"(","t":[")" + text + R"("]},"b":2},{"a":3,"o":[[]]}])";
    EXPECT_TRUE(expectSameTable(body)) << body;
    EXPECT_TRUE(expectSameTable(R"({"a":1,"o":[")" + text + R"("]})")) << pad;
  }

  // Rows drawn from a pool of cells, names dropped, repeated or added now and then.
  std::mt19937 rng(23);
  const char* values[] = {"\"plain\"",
                          "\"two\\nlines\"",
                          "\"a\\tb\"",
                          "\"\\u00e9t\\u00e9\"",
                          "12",
                          "-3.25",
                          "1e21",
                          "true",
                          "null",
                          "{\"x\":\"]\"}",
                          "[\"}\"]",
                          "\"\"",
                          "\"0123456789abcdefgh\""};
  const char* names[] = {"id", "name", "note", "state", "extra"};
  std::string listing = "[";
  for (int r = 0; r < 300; ++r) {
    if (r > 0) listing += ',';
    listing += '{';
    const int members = r < 200 ? 4 : 5;
    for (int m = 0; m < members; ++m) {
      if (m > 0) listing += ',';
      const bool changed = rng() % 10 == 0;
      listing += '"';
      listing += names[changed ? rng() % std::size(names) : m];
      listing += "\":";
      listing += values[rng() % std::size(values)];
    }
    listing += '}';
  }
  listing += ']';
  EXPECT_TRUE(expectSameTable(listing));
  EXPECT_TRUE(expectSameTable(listing, std::vector<std::string>{"note", "id", "nope"}));
}

}  // namespace
}  // namespace tolvane::shell
