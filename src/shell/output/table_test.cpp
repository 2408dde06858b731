/*
 * Runs renderTable on literal bodies and compares the text left in out_ with literals, so a
 * mistake shared with the reference would still show. The fixture's table() is the usual way in:
 * it empties out_, renders, then holds the streaming result against the reference for success,
 * text and error message. Since each call replaces the text in out_, a test has to read it before
 * calling again. Column splitting and the choice of scalar columns are tested directly, without
 * the fixture.
 */
#include "shell/output/table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/json/json.h"
#include "shell/output/table_reference.h"
#include "tests/support/hostile_text.h"

namespace tolvane::shell {
namespace {

using Columns = std::optional<std::vector<std::string>>;

class TableTest : public ::testing::Test {
 protected:
  // Renders and checks that the streaming table agrees with the value-based one.
  Status table(std::string_view body, const Columns& columns = std::nullopt) {
    // This replaces the text but not the stream's state bits; after a test has set badbit, out_
    // would go on refusing writes here.
    out_.str("");
    Status st = renderTable(body, columns, out_);
    auto ref = reference::table(body, columns);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot stand in a
    // function returning Status. The guards below therefore keep either side from being read as a
    // value or an error it does not hold.
    EXPECT_EQ(st.ok(), ref.ok()) << body;
    if (st.ok() && ref.ok()) {
      EXPECT_EQ(out_.str(), *ref) << body;
    }
    if (!st.ok() && !ref.ok()) {
      EXPECT_EQ(st.error().msg, ref.error().msg);
    }
    return st;
  }

  std::ostringstream out_;
};

TEST_F(TableTest, RowsColumnsAndCells) {
  struct Case {
    std::string body;
    Columns columns;
    std::string want;
  };
  // A column is as wide as its longest cell or heading plus two spaces, and the last one is not
  // padded. In the third case id takes 4 and extra 7, so "1" is followed by ten spaces before A;
  // the row with a blank name still ends in those ten. The bare 3 is no object and gives no row.
  const Case cases[] = {
      {"[]", std::nullopt, ""},
      {"[1,\"x\",null]", std::nullopt, ""},
      {R"([{"id":"1","name":"A","tags":["x"]},{"id":"2","extra":null},3])", std::nullopt,
       "id  extra  name\n1          A\n2          \n"},
      {R"([{"id":"1","name":"A"},{"id":"22","name":"B"}])", Columns({{"name", "id"}}),
       "name  id\nA     1\nB     22\n"},
      {R"({"b":2.5,"a":3.0,"id":7})", std::nullopt, "id  a  b\n7   3  2.5\n"},
      {R"([{"nested":{"a":1}}])", Columns({{"nested"}}), "nested\nmap[a:1]\n"},
      {R"([{"n":1234567.5,"m":1e300}])", std::nullopt, "m       n\n1e+300  1.2345675e+06\n"},
      // A name asked for twice gives two columns; an unknown one gives blank cells.
      {R"([{"id":1}])", Columns({{"id", "id", "nope"}}), "id  id  nope\n1   1   \n"},
      // A repeated member keeps its last value, also for choosing scalar columns.
      {R"([{"a":1,"a":{"x":1},"b":1,"b":2}])", std::nullopt, "b\n2\n"},
      // A tab or line break inside a value splits cells and lines as it stands.
      {R"([{"id":1,"note":"x\ty"},{"id":22,"note":"two\nlines"}])", std::nullopt,
       "id  note\n1   x  y\n22  two\nlines\n"},
      // Escaped and non-ASCII member names are matched by their decoded text.
      {R"([{"\u00e9t\u00e9":"x","id":"\u003c"}])", Columns({{"\xC3\xA9t\xC3\xA9", "id"}}),
       "\xC3\xA9t\xC3\xA9  id\nx    <\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(table(c.body, c.columns).ok()) << c.body;
    EXPECT_EQ(out_.str(), c.want) << c.body;
  }
}

// A value or a name holding an escape sequence must not reach the terminal as one; tabs and
// line breaks keep the aligner's meaning (above).
TEST_F(TableTest, ControlCharactersInCellsAndNamesShowAsEscapes) {
  // The raw string leaves the escapes to the JSON parser, so the cell holds real control
  // characters. Widths count the visible form: the first id shows as 17 characters, which puts the
  // second column at 19.
  EXPECT_TRUE(table(R"([{"id":"t\u001b]0;owned\u0007","\u009b2J":"x\u007fy"},{"id":"22"}])").ok());
  EXPECT_EQ(out_.str(),
            "id                 \\u009b2J\n"
            "t\\x1b]0;owned\\x07  x\\x7fy\n"
            "22                 \n");
  for (const auto& hostile : ::tolvane::testing::kControlCharacters) {
    const std::string text = json::quoteString(hostile.text);
    // The same text serves as name, value, nested key and nested value. The nested member is no
    // scalar and is left out by default, so only the second choice of columns shows it.
    const std::string body = "[{" + text + ":" + text + R"(,"nested":{"k":)" + text + "}}]";
    for (const Columns& columns : {Columns(), Columns({{std::string(hostile.text), "nested"}})}) {
      ASSERT_TRUE(table(body, columns).ok()) << hostile.name;
      const std::string shown = out_.str();
      for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        // U+0080 to U+009F are C2 followed by 80 to 9F in UTF-8. For C2 9B the mask leaves 80, a
        // hit; for C2 A0 it leaves A0, which is allowed. At the last byte, i + 1 equals size(),
        // where std::string yields a null character.
        const bool c1 = c == 0xc2 && (static_cast<unsigned char>(shown[i + 1]) & 0xe0) == 0x80;
        EXPECT_TRUE((c >= 0x20 || c == '\n') && c != 0x7f && !c1)
            << hostile.name << ": " << ::testing::PrintToString(shown);
      }
    }
  }
}

TEST_F(TableTest, BodiesThatAreNotTabulatedArePrintedUnchanged) {
  for (std::string body : {"\"hello\"", "42", "null", "", "<html>oops</html>", "[1,2"}) {
    ASSERT_TRUE(table(body).ok()) << body;
    EXPECT_EQ(out_.str(), body + "\n");
  }
}

TEST_F(TableTest, NoScalarColumnIsAnError) {
  // Each body has an object row but no scalar member. That sets them apart from [] and
  // [1,"x",null], which have no row at all and succeed with no output.
  for (std::string body : {R"([{"nested":{"a":1}}])", "[{}]", R"({"l":[1]})"}) {
    Status st = table(body);
    ASSERT_FALSE(st.ok()) << body;
    EXPECT_EQ(st.error().msg, "no scalar fields to show as a table; use --format json");
    EXPECT_FALSE(st.error().exitCode.has_value());
    EXPECT_EQ(out_.str(), "");
  }
}

TEST_F(TableTest, FailedWriteIsReported) {
  out_.setstate(std::ios::badbit);
  // Called directly because the reference has no stream to fail, so table() would report a
  // disagreement.
  Status st = renderTable(R"([{"id":1}])", std::nullopt, out_);
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().msg.find("write output"), std::string::npos);
}

TEST(SplitColumns, TrimsSplitsAndDropsEmptyPieces) {
  // Nothing but blanks and commas means no choice of columns, not an empty list. Trimming covers
  // Unicode spaces too, here U+00A0, U+3000 and U+2003. Those literals are split because a hex
  // escape would otherwise swallow the letter after it.
  const std::pair<const char*, Columns> cases[] = {
      {"", std::nullopt},
      {"  \t", std::nullopt},
      {" , ", std::nullopt},
      {",,,", std::nullopt},
      {"name, id,,", Columns({{"name", "id"}})},
      {"a,a", Columns({{"a", "a"}})},
      {" x y ,z", Columns({{"x y", "z"}})},
      {"\xC2\xA0"
       "a\xE3\x80\x80,\xE2\x80\x83"
       "b",
       Columns({{"a", "b"}})},
      {"\xC3\xA9", Columns({{"\xC3\xA9"}})},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(splitColumns(text), want) << text;
}

TEST(ScalarColumns, SortedWithIdFirst) {
  // One scalar value in any row is enough: obj qualifies through the third row, and b through its
  // null, while arr does not. Z sorts before b because the order is by bytes.
  auto v = json::parse(R"([{"z":1,"id":2,"obj":{}},{"b":null,"arr":[],"Z":"x"},{"obj":3}])");
  ASSERT_TRUE(v.ok());
  std::vector<const json::Object*> rows;
  // The reference matters: rows keeps pointers into v, and a copied r would leave them dangling.
  for (const auto& r : v->array()) rows.push_back(&r.object());
  EXPECT_EQ(scalarColumns(rows), (std::vector<std::string>{"id", "Z", "b", "obj", "z"}));
  EXPECT_TRUE(scalarColumns({}).empty());
}

}  // namespace
}  // namespace tolvane::shell
