/*
 * Pins down the manifest code from three sides: what parseManifest accepts and refuses, the exact
 * text writeManifest produces, and the URLs releaseOf builds or rejects. Most tests are tables run
 * through one loop, with the case named in the failure output. Error texts are mostly compared
 * word for word, so rewording a message in the code means changing it here too.
 */
#include "shell/update/manifest.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::shell {
namespace {

using Texts = std::map<std::string, std::string>;

// One body and the release expected from it. The optional maps tell a member that is missing or
// null (nullopt) from one that is present but empty (an empty map).
struct ReadCase {
  const char* name;
  std::string body;
  std::string version;
  std::optional<Texts> assets;
  std::optional<Texts> checksums;
};

// The bracket case holds an escaped quote and unbalanced brackets inside strings, so it fails if
// the search for the value's end loses track of strings. In the case with trailing text the first
// value is 15 characters long, and the second object and the HTML after it are never parsed.
TEST(ParseManifest, ReadsFieldsLikeARecord) {
  const ReadCase cases[] = {
      {"plain",
       R"({"version":"1.22.0","assets":{"linux/amd64":"https://r/a","windows/amd64":"https://r/w"}})",
       "1.22.0", Texts{{"linux/amd64", "https://r/a"}, {"windows/amd64", "https://r/w"}},
       std::nullopt},
      {"names match without regard to case", R"({"VERSION":"2","Assets":{"k":"u"}})", "2",
       Texts{{"k", "u"}}, std::nullopt},
      {"last match wins", R"({"version":"1","assets":{"a":"x"},"Version":"2","ASSETS":{}})", "2",
       Texts{}, std::nullopt},
      {"asset keys keep their case", R"({"assets":{"Linux/AMD64":"u"}})", "",
       Texts{{"Linux/AMD64", "u"}}, std::nullopt},
      {"unknown members ignored", R"({"notes":[1,{"version":2}],"version":"3","x":null})", "3",
       std::nullopt, std::nullopt},
      {"null leaves members empty", R"({"version":null,"assets":null,"checksums":{"k":null}})", "",
       std::nullopt, Texts{{"k", ""}}},
      {"checksums", R"({"version":"1","checksums":{"linux/amd64":"AB"}})", "1", std::nullopt,
       Texts{{"linux/amd64", "AB"}}},
      {"empty object", " {} ", "", std::nullopt, std::nullopt},
      {"top-level null", "null", "", std::nullopt, std::nullopt},
      {"text after the first value ignored", "{\"version\":\"1\"}\n{\"version\":\"2\"} <html>", "1",
       std::nullopt, std::nullopt},
      {"brackets inside strings", R"({"version":"}]\"{","assets":{"a":"{"}}})", "}]\"{",
       Texts{{"a", "{"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = parseManifest(c.body);
    // ASSERT rather than EXPECT: the lines below read the release through got, which holds none
    // after an error.
    ASSERT_TRUE(got.ok()) << got.error().msg;
    EXPECT_EQ(got->version, c.version);
    EXPECT_EQ(got->assets, c.assets);
    EXPECT_EQ(got->checksums, c.checksums);
  }
}

// Messages name a member by its lower-case field name even where the body spells it "Version", and
// an entry inside a map by its quoted key. The 129-character version is one byte over the limit,
// and the escaped U+2028 shows that a Unicode line separator counts as a line break.
TEST(ParseManifest, RefusesWhatIsNotAManifest) {
  const std::pair<std::string, std::string> cases[] = {
      {"<html>404</html>",
       "invalid character '<' looking for beginning of value at line 1, column 1"},
      {R"({"version":1.22})", "version: expected a string, found number"},
      {R"({"Version":{"v":"1"}})", "version: expected a string, found object"},
      {R"({"assets":["https://r/a"]})", "assets: expected an object of strings, found array"},
      {R"({"assets":{"linux/amd64":1}})",
       R"(assets["linux/amd64"]: expected a string, found number)"},
      {R"({"checksums":{"linux/amd64":true}})",
       R"(checksums["linux/amd64"]: expected a string, found boolean)"},
      {"[]", "release manifest: expected an object, found array"},
      {R"({"version":")" + std::string(129, '1') + R"("})",
       "version is 129 bytes long; a version has at most 128"},
      {R"({"version":"1.22.0\u2028"})",
       "version \"1.22.0\xe2\x80\xa8\" holds a control character or line break"},
  };
  for (const auto& [body, message] : cases) {
    SCOPED_TRACE(body);
    const auto got = parseManifest(body);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().msg, message);
  }
}

// In these bodies no value ever ends, so the whole text goes to the JSON reader, which must fail
// on it. The cuts fall after an opening brace and inside a member name. Only the presence of a
// message is checked, not its wording.
TEST(ParseManifest, RefusesEmptyAndCutOffAnswers) {
  for (const std::string body : {"", "  \n", R"({"version":"1.22.0","assets":{)", R"({"version)"}) {
    SCOPED_TRACE(body);
    const auto got = parseManifest(body);
    ASSERT_FALSE(got.ok());
    EXPECT_FALSE(got.error().msg.empty());
  }
}

TEST(WriteManifest, WritesTheFormUpdateReads) {
  const LatestRelease release{"1.22.0",
                              Texts{{"linux/amd64", "https://r/tolvane-cli-1.22.0-linux-amd64"}},
                              Texts{{"linux/amd64", "ab01"}}};
  // The members come out in alphabetical order, not in the order writeManifest sets them, and the
  // text ends with a line break.
  EXPECT_EQ(writeManifest(release), R"({
  "assets": {
    "linux/amd64": "https://r/tolvane-cli-1.22.0-linux-amd64"
  },
  "checksums": {
    "linux/amd64": "ab01"
  },
  "version": "1.22.0"
}
)");
}

// The second release carries quotes, a backslash, angle brackets and a non-ASCII letter through
// escaping and back. Its empty checksums map must return as an empty map, and the unset maps of
// the third as unset.
TEST(WriteManifest, ReadsBackAsTheSameRelease) {
  const LatestRelease cases[] = {
      {"1.22.0", Texts{{"linux/amd64", "https://r/a"}, {"windows/amd64", "https://r/w.exe"}},
       Texts{{"linux/amd64", "00ff"}, {"windows/amd64", "ff00"}}},
      {"2.0.0-rc.1 \"quoted\" \\ <&> \u00e9", Texts{{"k/\u00e9", "https://r/a b?c=\"d\"&e"}},
       Texts{}},
      {"3", std::nullopt, std::nullopt},
  };
  for (const auto& release : cases) {
    SCOPED_TRACE(release.version);
    const auto back = parseManifest(writeManifest(release));
    ASSERT_TRUE(back.ok()) << back.error().msg;
    EXPECT_EQ(back->version, release.version);
    EXPECT_EQ(back->assets, release.assets);
    EXPECT_EQ(back->checksums, release.checksums);
  }
}

// The slash at the end of the base URL must not be doubled. A slash within a file name becomes %2F
// and so stays inside one path segment, and the accented letter is escaped as its two UTF-8 bytes,
// %C3%A9.
TEST(ReleaseOf, EscapesFileNamesUnderTheBaseUrl) {
  const auto release = releaseOf("1.22.0", "https://r.example/dl/",
                                 {{"linux/amd64", "tolvane-cli-1.22.0-linux-amd64", "00ff"},
                                  {"windows/amd64", "a b#c?d%e/\u00e9.exe", "ff00"}});
  ASSERT_TRUE(release.ok()) << release.error().msg;
  EXPECT_EQ(release->version, "1.22.0");
  EXPECT_EQ(release->assets,
            (Texts{{"linux/amd64", "https://r.example/dl/tolvane-cli-1.22.0-linux-amd64"},
                   {"windows/amd64", "https://r.example/dl/a%20b%23c%3Fd%25e%2F%C3%A9.exe"}}));
  EXPECT_EQ(release->checksums, (Texts{{"linux/amd64", "00ff"}, {"windows/amd64", "ff00"}}));
  // Plain http passes for these local hosts, with or without a port. The empty asset list leaves
  // the base URL as the only thing that could be refused.
  for (const char* loopback : {"http://127.0.0.1:8443", "http://localhost", "http://[::1]:1"}) {
    EXPECT_TRUE(releaseOf("1", loopback, {}).ok()) << loopback;
  }
}

// The ftp case shows that a loopback host excuses plain http only, not other schemes. The message
// for the URL with user-info shows it without the name and password. The repeated key stands first
// and third in its list, so comparing neighbours alone would miss it.
TEST(ReleaseOf, RefusesWhatUpdateWouldNotTrustAndKeysGivenTwice) {
  struct Case {
    std::string baseUrl;
    std::vector<ReleaseAsset> assets;
    std::string message;
  } cases[] = {
      {"http://releases.example",
       {},
       "the base URL \"http://releases.example\" is not https: update downloads only over https"},
      {"ftp://127.0.0.1",
       {},
       "the base URL \"ftp://127.0.0.1\" is not https: update downloads only over https"},
      {"releases.example/dl",
       {},
       "the base URL \"releases.example/dl\" is not an absolute URL with a host"},
      {"https://u:pw@r.example",
       {},
       "the base URL \"https://r.example\" has user-info, a query or a fragment: file names "
       "cannot follow it"},
      {"https://r.example/?v=1",
       {},
       "the base URL \"https://r.example/?v=1\" has user-info, a query or a fragment: file "
       "names cannot follow it"},
      {"https://r.example",
       {{"linux/amd64", "a", "00"}, {"windows/amd64", "b", "11"}, {"linux/amd64", "c", "22"}},
       "the platform key \"linux/amd64\" is given twice"},
  };
  for (const Case& c : cases) {
    const auto release = releaseOf("1.22.0", c.baseUrl, c.assets);
    // Stops here when a release was built after all, since the next line reads the error.
    ASSERT_FALSE(release.ok()) << c.baseUrl;
    EXPECT_EQ(release.error().msg, c.message);
  }
}

}  // namespace
}  // namespace tolvane::shell
