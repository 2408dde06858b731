/*
 * Runs small JSON texts through the public reading functions and compares the results with exact
 * values, output text or error messages. Most tests call parse and then either write the value
 * back with writeCompact or inspect the error, so an expected output there depends on the reader
 * and the writer together. The tests for splitArray and readMembers instead check slices of the
 * input that keep their original spelling. Tables of cases are walked in loops that stream the
 * input into each failure, since the line number alone would not tell which row failed.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/json/json.h"

namespace tolvane::json {
namespace {

struct ReadCase {
  std::string input;
  std::string compact;  // writeCompact of what was read
};

TEST(JsonRead, ValuesReadAndWriteBackByTheSharedRules) {
  const ReadCase cases[] = {
      {"null", "null"},
      {" \t\r\n true \n", "true"},
      {"false", "false"},
      {"\"\"", "\"\""},
      {"[]", "[]"},
      {"{}", "{}"},
      {"[1, 2.5 ,-3]", "[1,2.5,-3]"},
      {"1.50", "1.5"},
      {"1e2", "100"},
      {"1E+2", "100"},
      {"-0", "-0"},
      {"-0.0e5", "-0"},
      {"12345678901234567890", "12345678901234567000"},
      {"1e21", "1e+21"},
      {"1e-7", "1e-7"},
      {"0.000001", "0.000001"},
      {"1e-400", "0"},
      {"-1e-400", "-0"},
      {"0e99999999999999999999", "0"},
      {"{\"b\":1,\"a\":2}", "{\"a\":2,\"b\":1}"},
      {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
      {"{\"a\":{\"z\":1},\"b\":[],\"a\":[true]}", "{\"a\":[true],\"b\":[]}"},
      {"{\"\\u0061\":1,\"a\":2}", "{\"a\":2}"},
      {"{\"B\":1,\"a\":2,\"_\":3}", "{\"B\":1,\"_\":3,\"a\":2}"},
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\\"\\\\/\\b\\f\\n\\r\\t\""},
      {"\"\\u00e9\\u20AC\"", "\"\xC3\xA9\xE2\x82\xAC\""},
      {"\"\\ud83d\\ude00\"", "\"\xF0\x9F\x98\x80\""},
      {"\"\\ud83d\"", "\"\xEF\xBF\xBD\""},
      {"\"\\ud83dx\"", "\"\xEF\xBF\xBDx\""},
      {"\"\\ude00\\ud83d\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\"\\ud83d\\u0041\"",
       "\"\xEF\xBF\xBD"
       "A\""},
      {"\"\\u0000\\u001f\\u007f\"", "\"\\u0000\\u001f\x7F\""},
      {"\"<a&b>\"", "\"\\u003ca\\u0026b\\u003e\""},
      {"\"\xE2\x80\xA8\xE2\x80\xA9\"", "\"\\u2028\\u2029\""},
      {"\"\\u2028\"", "\"\\u2028\""},
      // Invalid UTF-8: one U+FFFD per maximal subpart.
      {"\"a\xFF"
       "b\"",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"\"\xE2\x82x\"", "\"\xEF\xBF\xBDx\""},
      {"\"\xF0\x9F\x98\"", "\"\xEF\xBF\xBD\""},
      {"\"\xC0\xAF\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\"\xED\xA0\x80\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\"\xE0\x80\x80\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\"\xF4\x90\x80\x80\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\"\xF4\x8F\xBF\xBF\"", "\"\xF4\x8F\xBF\xBF\""},
  };
  for (const auto& c : cases) {
    auto v = parse(c.input);
    // Stops the test before *v is used on a failed result; the streamed v.error() is evaluated
    // only when the assertion fails.
    ASSERT_TRUE(v.ok()) << c.input << ": " << v.error().msg;
    EXPECT_EQ(writeCompact(*v), c.compact) << c.input;
  }
}

// Above 2^53 not every integer has a double. 9007199254740993 is 2^53 + 1, halfway between two
// doubles, and the tie goes to the even one, 2^53. Near 1.2e19 neighbouring doubles are 2048
// apart.
TEST(JsonRead, LargeIntegersBecomeNearestDouble) {
  auto v = parse("12345678901234567890");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->number(), 1.2345678901234567e19);
  auto w = parse("9007199254740993");
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w->number(), 9007199254740992.0);
}

// Shared with the splitArray failures below; the message is compared whole, position included.
struct ErrorCase {
  std::string input;
  std::string message;
};

// Lines and columns count from 1, and a text that ends too early is reported one column past its
// last byte: three spaces give column 4. A number out of range is reported at its first character,
// sign included, so [-1e309] names column 2.
TEST(JsonRead, RejectsWhatIsNotStrictJsonAndSaysWhere) {
  const ErrorCase cases[] = {
      {"", "unexpected end of JSON input at line 1, column 1"},
      {"   ", "unexpected end of JSON input at line 1, column 4"},
      {"<html>", "invalid character '<' looking for beginning of value at line 1, column 1"},
      {"[1,]", "invalid character ']' looking for beginning of value at line 1, column 4"},
      {"{\"a\":1,}",
       "invalid character '}' looking for beginning of object key string at line 1, column 8"},
      {"{a:1}",
       "invalid character 'a' looking for beginning of object key string at line 1, "
       "column 2"},
      {"{\"a\" 1}", "invalid character '1' after object key at line 1, column 6"},
      {"{\"a\":1 \"b\":2}",
       "invalid character '\"' after object key:value pair at line 1, column 8"},
      {"[1 2]", "invalid character '2' after array element at line 1, column 4"},
      {"{}\n x", "invalid character 'x' after top-level value at line 2, column 2"},
      {"1 2", "invalid character '2' after top-level value at line 1, column 3"},
      {"01", "invalid character '1' after top-level value at line 1, column 2"},
      {"-", "unexpected end of JSON input at line 1, column 2"},
      {"-a", "invalid character 'a' in numeric literal at line 1, column 2"},
      {"1.", "unexpected end of JSON input at line 1, column 3"},
      {"1.e5", "invalid character 'e' after decimal point in numeric literal at line 1, column 3"},
      {"1e+", "unexpected end of JSON input at line 1, column 4"},
      {"1ex", "invalid character 'x' in exponent of numeric literal at line 1, column 3"},
      {"+1", "invalid character '+' looking for beginning of value at line 1, column 1"},
      {".5", "invalid character '.' looking for beginning of value at line 1, column 1"},
      {"NaN", "invalid character 'N' looking for beginning of value at line 1, column 1"},
      {"tru", "unexpected end of JSON input at line 1, column 4"},
      {"trUe", "invalid character 'U' in literal true (expecting 'u') at line 1, column 3"},
      {"nul1", "invalid character '1' in literal null (expecting 'l') at line 1, column 4"},
      {"\"abc", "unexpected end of JSON input at line 1, column 5"},
      {"\"a\nb\"", "invalid character '\\n' in string literal at line 1, column 3"},
      {"\"a\x01\"", "invalid character '\\x01' in string literal at line 1, column 3"},
      {"\"\\x\"", "invalid character 'x' in string escape code at line 1, column 3"},
      {"\"\\u12g4\"",
       "invalid character 'g' in \\u hexadecimal character escape at line 1, "
       "column 6"},
      {"// c\n1", "invalid character '/' looking for beginning of value at line 1, column 1"},
      {"1e400", "number 1e400 is out of range of a 64-bit float at line 1, column 1"},
      {"[-1e309]", "number -1e309 is out of range of a 64-bit float at line 1, column 2"},
      {"\xEF\xBB\xBF{}",
       "invalid character '\\xef' looking for beginning of value at line 1, "
       "column 1"},
  };
  for (const auto& c : cases) {
    auto v = parse(c.input);
    ASSERT_FALSE(v.ok()) << c.input;
    EXPECT_EQ(v.error().msg, c.message) << c.input;
  }
}

TEST(JsonRead, NestingIsBoundedInsteadOfExhaustingTheStack) {
  // The limit is inclusive: exactly kMaxDepth open brackets are still accepted.
  const std::string ok = std::string(kMaxDepth, '[') + std::string(kMaxDepth, ']');
  EXPECT_TRUE(parse(ok).ok());
  const std::string deep = std::string(kMaxDepth + 1, '[') + std::string(kMaxDepth + 1, ']');
  auto v = parse(deep);
  ASSERT_FALSE(v.ok());
  // The first bracket over the limit is the one reported. The depth is spelled out in this text,
  // so changing kMaxDepth means changing the message here too.
  EXPECT_EQ(v.error().msg, "exceeded max depth of 10000 at line 1, column 10001");
  // An unclosed flood is refused the same way, not read to the end.
  EXPECT_FALSE(parse(std::string(1'000'000, '[')).ok());
}

TEST(JsonRead, ObjectLookupAndMutation) {
  auto v = parse("{\"b\":1,\"a\":{\"c\":null}}");
  ASSERT_TRUE(v.ok());
  const Object& o = v->object();
  // An assertion rather than an expectation, because the next line dereferences the result.
  ASSERT_NE(o.find("a"), nullptr);
  EXPECT_TRUE(o.find("a")->object().find("c")->isNull());
  // Lookup is by exact name; the case-blind comparison belongs to nameMatchesField alone.
  EXPECT_EQ(o.find("B"), nullptr);
  // A repeated name in the initializer list behaves as in parsed text: the later z, 2, replaces
  // the first.
  Object m{{"z", 1}, {"a", "x"}, {"z", 2}};
  EXPECT_EQ(writeCompact(m), "{\"a\":\"x\",\"z\":2}");
  m.set("m", true);
  // Setting null stores a null value in place of "x"; it does not remove the member.
  m.set("a", nullptr);
  EXPECT_EQ(writeCompact(m), "{\"a\":null,\"m\":true,\"z\":2}");
}

// Elements are views into the argument, which is a string literal here and so outlives them; a
// temporary std::string would leave them dangling. The second element holds an escaped quote and a
// bracket, neither of which may end it, and 3.10 keeps the zero that parsing and writing would
// drop.
TEST(JsonRead, SplitArrayKeepsRawElementTexts) {
  auto items = splitArray(" [ {\"b\":1, \"a\" : [1,2]} , \"x\\\"]\",3.10,null ] ");
  ASSERT_TRUE(items.ok()) << items.error().msg;
  ASSERT_EQ(items->size(), 4u);
  EXPECT_EQ((*items)[0], "{\"b\":1, \"a\" : [1,2]}");
  EXPECT_EQ((*items)[1], "\"x\\\"]\"");
  EXPECT_EQ((*items)[2], "3.10");
  EXPECT_EQ((*items)[3], "null");
  // The space matters: white space is skipped after the opening bracket before the test for an
  // empty array.
  auto empty = splitArray("[ ]");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());

  // Validation comes before the check for an array, so malformed text gets the syntax error with
  // its position, and only valid JSON of another kind gets the message naming that kind.
  const ErrorCase failures[] = {
      {"{\"a\":1}", "expected a JSON array, found an object"},
      {"null", "expected a JSON array, found null"},
      {"\"[]\"", "expected a JSON array, found a string"},
      {"[1,2", "unexpected end of JSON input at line 1, column 5"},
      {"[1] x", "invalid character 'x' after top-level value at line 1, column 5"},
  };
  for (const auto& c : failures) {
    auto r = splitArray(c.input);
    ASSERT_FALSE(r.ok()) << c.input;
    EXPECT_EQ(r.error().msg, c.message) << c.input;
  }
}

TEST(JsonRead, ReadMembersKeepsDocumentOrderAndRepeats) {
  auto m = readMembers("{\"message\":\"a\",\"Message\":\"b\",\"n\":{\"x\":[1]}, \"\\u0041\":1e2}");
  ASSERT_TRUE(m.ok()) << m.error().msg;
  ASSERT_EQ(m->size(), 4u);
  EXPECT_EQ((*m)[0].name, "message");
  EXPECT_EQ((*m)[1].name, "Message");
  EXPECT_EQ((*m)[1].value, "\"b\"");
  EXPECT_EQ((*m)[2].value, "{\"x\":[1]}");
  EXPECT_EQ((*m)[3].name, "A");
  EXPECT_EQ((*m)[3].value, "1e2");
  EXPECT_FALSE(readMembers("[1]").ok());
  EXPECT_FALSE(readMembers("{\"a\":}").ok());
}

TEST(JsonRead, FieldNamesMatchWithoutRegardToCase) {
  EXPECT_TRUE(nameMatchesField("message", "message"));
  EXPECT_TRUE(nameMatchesField("Message", "message"));
  EXPECT_TRUE(nameMatchesField("ERROR_CODE", "error_code"));
  // The literal is split after \xBF because a hex escape takes every hex digit that follows, and
  // the a of "age" is one.
  EXPECT_TRUE(
      nameMatchesField("me\xC5\xBF\xC5\xBF"
                       "age",
                       "message"));                    // long s folds to s
  EXPECT_TRUE(nameMatchesField("\xE2\x84\xAA", "k"));  // Kelvin sign to k
  EXPECT_FALSE(nameMatchesField("messages", "message"));
  EXPECT_FALSE(nameMatchesField("error-code", "error_code"));
  // Folding leaves other non-ASCII letters as their bytes, so an accented a never equals a plain
  // one.
  EXPECT_FALSE(nameMatchesField("mess\xC3\xA1ge", "message"));
}

// The spelling decides, not the value: 1.0 and 1e2 are whole numbers but are refused for their
// point and exponent. Out-of-range integers give nullopt rather than wrapping, even
// 99999999999999999999, which would not fit in 64 bits either.
TEST(JsonRead, Int32FieldsTakeOnlyIntegerLiteralsInRange) {
  EXPECT_EQ(readInt32("42"), 42);
  EXPECT_EQ(readInt32("-2147483648"), INT32_MIN);
  EXPECT_EQ(readInt32("2147483647"), INT32_MAX);
  EXPECT_EQ(readInt32("-0"), 0);
  EXPECT_EQ(readInt32("2147483648"), std::nullopt);
  EXPECT_EQ(readInt32("99999999999999999999"), std::nullopt);
  EXPECT_EQ(readInt32("1.0"), std::nullopt);
  EXPECT_EQ(readInt32("1e2"), std::nullopt);
  EXPECT_EQ(readInt32("\"1\""), std::nullopt);
}

}  // namespace
}  // namespace tolvane::json
