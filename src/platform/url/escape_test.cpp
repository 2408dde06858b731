/*
 * Pins down which bytes each encoder keeps and how the two decoders treat broken escapes. Tables
 * give exact spellings, a sweep over all 256 byte values covers what the tables leave out, and
 * escaped path bytes are decoded again to show nothing is lost.
 */
#include <gtest/gtest.h>

#include "platform/url/url.h"

namespace tolvane::url {
namespace {

struct EscapeCase {
  std::string in;
  std::string query;
  std::string path;
};

TEST(Escape, QueryComponentAndPathSegment) {
  // Each input is paired with both encodings because they differ: a space is + in a query but %20
  // in a path, and a literal + must be escaped only in the query. The NUL case passes its length,
  // since the literal would otherwise end at its first byte.
  const EscapeCase cases[] = {
      {"AZaz09-._~", "AZaz09-._~", "AZaz09-._~"},
      {" ", "+", "%20"},
      {"+", "%2B", "+"},
      {"&", "%26", "&"},
      {"=", "%3D", "="},
      {":", "%3A", ":"},
      {"$", "%24", "$"},
      {"@", "%40", "@"},
      {",", "%2C", "%2C"},
      {"[", "%5B", "%5B"},
      {"]", "%5D", "%5D"},
      {"/", "%2F", "%2F"},
      {"?", "%3F", "%3F"},
      {"#", "%23", "%23"},
      {"%", "%25", "%25"},
      {";", "%3B", "%3B"},
      {"\xC3\xBC", "%C3%BC", "%C3%BC"},  // one escape per UTF-8 byte
      {std::string("\0\x7F", 2), "%00%7F", "%00%7F"},
      {"A 7/1", "A+7%2F1", "A%207%2F1"},
      {"q[s]", "q%5Bs%5D", "q%5Bs%5D"},
      {"2026-01-31T00:00:00+01:00", "2026-01-31T00%3A00%3A00%2B01%3A00",
       "2026-01-31T00:00:00+01:00"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escapeQueryComponent(c.in), c.query) << c.in;
    EXPECT_EQ(escapePathSegment(c.in), c.path) << c.in;
  }
}

TEST(Escape, EveryByteOutsideTheKeptSetsIsEscaped) {
  for (int b = 0; b < 256; ++b) {
    std::string in(1, static_cast<char>(b));
    bool unreserved = std::isalnum(b) || in == "-" || in == "." || in == "_" || in == "~";
    bool pathExtra = in == "$" || in == "&" || in == "+" || in == ":" || in == "=" || in == "@";
    std::string q = escapeQueryComponent(in);
    std::string p = escapePathSegment(in);
    if (unreserved) {
      EXPECT_EQ(q, in);
    } else if (b != ' ') {
      // A space is left out because its query form is the single character +, not a
      // three-character escape.
      EXPECT_EQ(q.size(), 3u) << b;
    }
    if (unreserved || pathExtra) {
      EXPECT_EQ(p, in);
    } else {
      ASSERT_EQ(p.size(), 3u) << b;
      // The strict decoder turns + into a space, but that cannot disturb this check: a path keeps
      // + as it is, so that byte takes the branch above.
      EXPECT_EQ(unescapeQueryComponent(p), in) << b;
    }
  }
}

TEST(Unescape, QueryComponent) {
  EXPECT_EQ(unescapeQueryComponent("a+b%2Bc%c3%bc"), "a b+c\xC3\xBC");
  EXPECT_EQ(unescapeQueryComponent(""), "");
  EXPECT_EQ(unescapeQueryComponent("%"), std::nullopt);
  EXPECT_EQ(unescapeQueryComponent("%4"), std::nullopt);
  EXPECT_EQ(unescapeQueryComponent("%zz"), std::nullopt);
}

// The lenient form that user-info, paths and the portal's queries decode with: a broken
// escape stays as written, and '+' is a space only under form rules.
TEST(Unescape, PercentDecodeKeepsBrokenEscapes) {
  // In %%41 the first % is not followed by two hex digits, so it stays, and scanning resumes at
  // the very next byte, where %41 gives A.
  const struct {
    std::string in;
    bool plusIsSpace;
    std::string want;
  } cases[] = {
      {"a+b%2Bc%c3%BC", true, "a b+c\xC3\xBC"},
      {"a+b%2Bc", false, "a+b+c"},
      {"p%40ss%3A", false, "p@ss:"},
      {"100%", true, "100%"},
      {"%4", true, "%4"},
      {"%zz%41", true, "%zzA"},
      {"%%41", false, "%A"},
      {"%00", false, std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percentDecode(c.in, c.plusIsSpace), c.want) << c.in;
  }
}

TEST(Unescape, QueryComponentRejectsABrokenEscapeAnywhere) {
  EXPECT_EQ(unescapeQueryComponent("%41%4"), std::nullopt);
  EXPECT_EQ(unescapeQueryComponent("%%41"), std::nullopt);
  EXPECT_EQ(unescapeQueryComponent("a%41b%zz"), std::nullopt);
  // The middle escape decodes to a percent sign, which must not pair up with the text after it.
  EXPECT_EQ(unescapeQueryComponent("%41%25%41"), "A%A");
}

}  // namespace
}  // namespace tolvane::url
