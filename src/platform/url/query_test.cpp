/*
 * Pins how queries are decoded, which pairs are dropped, and the order in which encodeFormSorted
 * writes them.
 */
#include <gtest/gtest.h>

#include "platform/url/url.h"

namespace tolvane::url {
namespace {

TEST(ParseQuery, DecodesPairsInOrderAndDropsBrokenOnes) {
  // The empty pair between && vanishes, %zz and %G0 cost their whole pair, flag gets an empty
  // value and =e an empty key.
  QueryValues v = parseQuery("b=2&a=x+y&&b=1&q%5Bs%5D=id%20desc&bad=%zz&%G0=v&flag&=e");
  QueryValues want{
      {"", {"e"}}, {"a", {"x y"}}, {"b", {"2", "1"}}, {"flag", {""}}, {"q[s]", {"id desc"}}};
  EXPECT_EQ(v, want);
  EXPECT_TRUE(parseQuery("").empty());
}

TEST(EncodeFormSorted, SortsKeysByByteAndKeepsValueOrder) {
  QueryValues v{
      {"q[s]", {"id desc"}},      {"page", {"2"}},     {"q[state_eq]", {"open", "closed"}},
      {"include", {"unit,site"}}, {"\xC3\xA9", {"x"}}, {"Z", {"a&b=c+d"}}};
  // Order follows the decoded keys: Z (0x5A) precedes lower case, ']' (0x5D) puts q[s] before
  // q[state_eq], and byte 0xC3 comes last.
  EXPECT_EQ(encodeFormSorted(v),
            "Z=a%26b%3Dc%2Bd&include=unit%2Csite&page=2&q%5Bs%5D=id+desc&"
            "q%5Bstate_eq%5D=open&q%5Bstate_eq%5D=closed&%C3%A9=x");
  EXPECT_EQ(encodeFormSorted({}), "");
}

TEST(EncodeFormSorted, RoundTripThroughParse) {
  std::string raw = "page=2&q%5Bname_cont%5D=a%3Db&q%5Bs%5D=name+asc";
  QueryValues v = parseQuery(raw);
  v["q[s]"] = {"id desc"};
  EXPECT_EQ(encodeFormSorted(v), "page=2&q%5Bname_cont%5D=a%3Db&q%5Bs%5D=id+desc");
}

}  // namespace
}  // namespace tolvane::url
