/*
 * Pins the exact bytes the JSON writer produces: the layout of the indented form, the escaping of
 * strings and the form of numbers. The expected texts are full literals, so any change in
 * whitespace or member order fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/json/json.h"

namespace tolvane::json {
namespace {

TEST(JsonWrite, IndentedFormLayout) {
  // The input has b before a; the output is in name order, and the angle brackets come out as
  // escapes.
  auto v = parse("{\"b\":1,\"a\":\"<x>\"}");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(writeIndented(*v), "{\n  \"a\": \"\\u003cx\\u003e\",\n  \"b\": 1\n}\n");

  // Covers empty containers inside filled ones, and the indentation of an object within an array.
  auto nested = parse("{\"list\":[1,{\"k\":[]},{}],\"e\":{},\"s\":\"t\"}");
  ASSERT_TRUE(nested.ok());
  EXPECT_EQ(writeIndented(*nested),
            "{\n"
            "  \"e\": {},\n"
            "  \"list\": [\n"
            "    1,\n"
            "    {\n"
            "      \"k\": []\n"
            "    },\n"
            "    {}\n"
            "  ],\n"
            "  \"s\": \"t\"\n"
            "}\n");
  EXPECT_EQ(writeIndented(Value()), "null\n");
  EXPECT_EQ(writeIndented(Array{}), "[]\n");
  EXPECT_EQ(writeCompact(Array{1, "a", Array{}, Object{}}), "[1,\"a\",[],{}]");
}

TEST(JsonWrite, StringEscapes) {
  // The control-byte case passes its length, since a plain literal would end at the zero byte.
  const std::pair<std::string, std::string> cases[] = {
      {"plain text", "\"plain text\""},
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"<a href='x'>&amp;</a>", "\"\\u003ca href='x'\\u003e\\u0026amp;\\u003c/a\\u003e\""},
      {"\xE2\x80\xA8|\xE2\x80\xA9", "\"\\u2028|\\u2029\""},
      {"\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD", "\"\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD\""},
      // Invalid UTF-8 given to the writer: each bad sequence is written as \ufffd.
      {"a\xFFz", "\"a\\ufffdz\""},
      {"\xE2\x82", "\"\\ufffd\""},
      {"\xC0\x80", "\"\\ufffd\\ufffd\""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(quoteString(in), want) << in;
}

// Whole doubles lose their fraction, and 1e21 is written with an explicit plus in the exponent.
TEST(JsonWrite, NumbersInsideValues) {
  EXPECT_EQ(writeCompact(Array{1.0, 0.5, -2.25, 1e21, 1e-7, 123456789012.0}),
            "[1,0.5,-2.25,1e+21,1e-7,123456789012]");
}

}  // namespace
}  // namespace tolvane::json
