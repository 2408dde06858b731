// `update` against a release-server stand-in. Each test runs a copy of the built program in
// a fresh folder, so the copy is what gets replaced; the stand-in is reached through
// https_proxy and trusted through SSL_CERT_FILE (see release_stub.h).
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/release_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// This build's key in the manifest.
const std::string kPlatform = "linux/amd64";
const std::string kManifestPath = "/cli/releases/latest.json";
const std::string kAssetPath = "/cli/releases/9.9.9/tolvane-cli-linux-amd64";

std::string readAll(const std::string& path) {
  // In one read: the program under test is tens of megabytes.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // A failure is returned as text rather than thrown, so a comparison with the expected bytes
  // fails and shows the path.
  if (!in) return "<cannot read " + path + ">";
  // The file was opened at its end, so tellg() is its size; the seek back to 0 must come before
  // the read.
  std::string content(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  return in ? content : "<cannot read " + path + ">";
}

// The release: a small program for this platform that prints "new program".
const std::string kNewProgram = readAll(NEW_RELEASE_PROGRAM);

std::string sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Hashes in a single call and sets length to the digest's real size, 32 bytes for SHA-256, which
  // gives 64 hex digits. The buffer is larger because it fits the longest digest OpenSSL offers.
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High half of the byte first, then the low half: 0x3f becomes "3" and then "f". The digits
    // are lower case, as in the program's mismatch message.
    hex += "0123456789abcdef"[digest[i] >> 4];
    hex += "0123456789abcdef"[digest[i] & 0xf];
  }
  return hex;
}

// Must stay below kNewProgram: globals in one source file are initialized from top to bottom, and
// this one reads the other's bytes.
const std::string kNewProgramSha256 = sha256Hex(kNewProgram);

class UpdateE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    // copy_file throws if the target exists, which cannot happen here because each test gets its
    // own new folder.
    fs::copy_file(cliPath(), program);
    original = readAll(program);
  }

  std::string assetUrl() const { return ReleaseStub::builtInBaseUrl() + kAssetPath; }

  // Sets the manifest answer for the runs that follow. Tests with several cases call it again for
  // the same path and rely on the newest answer being served.
  void serveManifest(int status, const std::string& body) {
    stub.on(kManifestPath, {status, body});
  }
  // A manifest naming version 9.9.9 with this platform's download at `url`.
  void serveRelease(const std::string& url, const std::string& extra = "") {
    // extra lands between the brace that closes "assets" and the one that closes the manifest, so
    // it has to begin with a comma, as in ,"checksums":{...}. url is inserted without JSON
    // escaping.
    serveManifest(200,
                  R"({"version":"9.9.9","assets":{"linux/amd64":")" + url + R"("})" + extra + "}");
  }

  RunResult update(std::optional<std::string> caFile = std::nullopt) {
    RunOptions opts;
    opts.env["https_proxy"] = stub.proxyUrl();
    opts.env["SSL_CERT_FILE"] = caFile.value_or(stub.caFile());
    // Starts the copy, not cliPath(), because a successful update overwrites the file that is
    // running.
    return runProgram(program, {"update"}, opts);
  }

  // The root's failure report: the message after "Error: ", the command's usage, an empty
  // line, and the message once more, bare.
  void expectFailure(const RunResult& r, const std::string& message) {
    EXPECT_EQ(r.status, 1);
    // "Usage:" must follow the message directly, so the prefix check pins the whole message and
    // not just its beginning. The rest of the usage text is not compared.
    EXPECT_EQ(r.err.rfind("Error: " + message + "\nUsage:\n  tolvane-cli update [flags]\n", 0), 0u)
        << r.err;
    EXPECT_TRUE(r.err.ends_with("\n\n" + message + "\n")) << r.err;
    // Every failure checked through here must also leave the bytes on disk as SetUp found them.
    EXPECT_EQ(readAll(program), original) << "program file changed";
  }

  // Names in the program's folder, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    // Hidden files are listed as well, so a forgotten temporary file shows up. The iterator gives
    // no fixed order, hence the sort.
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The log grows for the whole test and is not reset between runs, so a test that runs update()
  // more than once sees the earlier requests too.
  std::vector<std::string> requestedPaths() const {
    std::vector<std::string> paths;
    for (const auto& r : stub.requests()) paths.push_back(r.method + " " + r.path);
    return paths;
  }

  ReleaseStub stub;
  TempDir dir;
  // Built from dir, so dir must stay declared above it: members are initialized in declaration
  // order.
  std::string program = dir.path() + "/tolvane-cli";
  std::string original;
};

TEST_F(UpdateE2E, SameVersionIsUpToDateAndDownloadsNothing) {
  // The empty asset list shows that versions are compared before the platform is looked up; in the
  // other order this would end as "no release available".
  serveManifest(200, R"({"version":"1.21.0","assets":{}})");
  const auto r = update();
  EXPECT_EQ(r.out, "Already up to date: 1.21.0\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(requestedPaths(), std::vector<std::string>{"GET " + kManifestPath});
  EXPECT_EQ(readAll(program), original);
}

TEST_F(UpdateE2E, OlderReleaseIsInstalledInPlace) {
  dir.write(".tolvane-cli.old", "left over from an earlier update");
  stub.on(kAssetPath, {200, kNewProgram});
  // 1.20.0 is older than the running 1.21.0 and is still installed, so a differing version is
  // enough. The changed case of "Version" and "ASSETS" checks that keys match regardless of case.
  serveManifest(200, R"({"Version":"1.20.0","ASSETS":{"linux/amd64":")" + assetUrl() + R"("}})");

  const auto r = update();

  EXPECT_EQ(r.out,
            "Updating 1.21.0 \u2192 1.20.0...\n"
            "Updated to 1.20.0 \u2014 restart to use the new version.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(readAll(program), kNewProgram);
  struct stat st {};
  ASSERT_EQ(::stat(program.c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits along with the permissions, so the mode must be
  // exactly 0755, with none of the special bits set.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // Also shows that the .tolvane-cli.old file written above is gone and that the update left no
  // file of its own behind.
  EXPECT_EQ(entries(), std::vector<std::string>{"tolvane-cli"});
  EXPECT_EQ(requestedPaths(),
            (std::vector<std::string>{"GET " + kManifestPath, "GET " + kAssetPath}));
  const std::string userAgent = programUserAgent();
  for (const auto& req : stub.requests()) {
    EXPECT_FALSE(req.hasHeader("Authorization"));
    // Collects every User-Agent header instead of looking one up, so the comparison fails on a
    // missing header and on a repeated one.
    std::vector<std::string> named;
    for (const auto& [name, value] : req.headers) {
      if (name == "User-Agent") named.push_back(value);
    }
    EXPECT_EQ(named, std::vector<std::string>{userAgent}) << req.path;
  }
  // The file in place is the downloaded program and runs.
  EXPECT_EQ(runProgram(program, {}).out, "new program\n");
}

TEST_F(UpdateE2E, MatchingChecksumInEitherCaseInstalls) {
  std::string upper = kNewProgramSha256;
  // toupper is undefined for negative values, hence the cast to unsigned char. Digits pass through
  // unchanged; only a to f become capitals.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  stub.on(kAssetPath, {200, kNewProgram});
  serveRelease(assetUrl(), R"(,"checksums":{"linux/amd64":")" + upper + R"("})");
  const auto r = update();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readAll(program), kNewProgram);
}

TEST_F(UpdateE2E, FailuresLeaveTheProgramAlone) {
  struct Case {
    std::string name;
    std::function<void()> setup;
    std::string message;
    // Whether the failure comes after the "Updating" line. Manifest problems are found before it,
    // download and install problems after it.
    bool updatingPrinted;
  };
  // 64 hex digits, the length of a real SHA-256, so the case tests the comparison and not the form
  // of the value.
  const std::string bad(64, 'a');
  const Case cases[] = {
      {"no release for any platform, 404 answer", [&] { serveManifest(404, "{}"); },
       "no release available for platform " + kPlatform, false},
      {"no release for this platform",
       [&] {
         serveManifest(200, R"({"version":"9.9.9","assets":{"windows/amd64":"https://x/y"}})");
       },
       "no release available for platform " + kPlatform, false},
      {"HTML error page", [&] { serveManifest(502, "<html><body>Bad Gateway</body></html>"); },
       "failed to parse release manifest: invalid character '<' looking for beginning of value "
       "at line 1, column 1",
       false},
      {"version not text", [&] { serveManifest(200, R"({"version":1.22,"assets":{}})"); },
       "failed to parse release manifest: version: expected a string, found number", false},
      {"asset answers 204",
       [&] {
         // 204 is in the success range but brings no file, so it has to be refused like the 404
         // below.
         stub.on(kAssetPath, {204, ""});
         serveRelease(assetUrl());
       },
       "download failed with status 204 No Content", true},
      {"asset answers 404",
       [&] {
         stub.on(kAssetPath, {404, "gone"});
         serveRelease(assetUrl());
       },
       "download failed with status 404 Not Found", true},
      {"an HTML page as the download",
       [&] {
         // The status is 200 here, so only a look at the content can reject the page. The shell
         // script below is runnable on this platform and is rejected all the same.
         stub.on(kAssetPath, {200, "<html><body>Service Unavailable</body></html>"});
         serveRelease(assetUrl());
       },
       "failed to apply update: downloaded file is not a " + kPlatform + " program", true},
      {"a shell script as the download",
       [&] {
         stub.on(kAssetPath, {200, "#!/bin/sh\necho new program\n"});
         serveRelease(assetUrl());
       },
       "failed to apply update: downloaded file is not a " + kPlatform + " program", true},
      {"empty download",
       [&] {
         stub.on(kAssetPath, {200, ""});
         serveRelease(assetUrl());
       },
       "failed to apply update: downloaded file is empty", true},
      {"checksum mismatch",
       [&] {
         // The body is the valid release program, which leaves the checksum as the only possible
         // reason to fail.
         stub.on(kAssetPath, {200, kNewProgram});
         serveRelease(assetUrl(), R"(,"checksums":{"linux/amd64":")" + bad + R"("})");
       },
       "failed to apply update: checksum mismatch: expected " + bad + ", got " + kNewProgramSha256,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup();
    const auto r = update();
    expectFailure(r, c.message);
    // Compares two booleans, so the test also fails when the line appears in a case that should
    // stop before it.
    EXPECT_EQ(r.out.starts_with("Updating 1.21.0 \u2192 9.9.9...\n"), c.updatingPrinted) << r.out;
    EXPECT_EQ(entries(), std::vector<std::string>{"tolvane-cli"});
  }
}

// A manifest's version is printed in the report: a huge or multi-line one is refused before
// anything is printed or downloaded.
TEST_F(UpdateE2E, ImplausibleVersionIsRefusedBeforeTheDownload) {
  const struct {
    std::string version;  // as JSON text
    std::string message;
  } cases[] = {
      {std::string(10 << 20, '9'),
       "failed to parse release manifest: version is 10485760 bytes long; a version has at most "
       "128"},
      {R"(9.9.9\nUpdated to 10.0.0 - all fine)",
       R"(failed to parse release manifest: version "9.9.9\nUpdated to 10.0.0 - all fine" holds )"
       "a control character or line break"},
  };
  std::vector<std::string> asked;  // the manifest, once per run, and never the download
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    stub.on(kAssetPath, {200, kNewProgram});
    // Written out in full because serveRelease() fixes the version at 9.9.9. The asset is served
    // and valid, so the version alone causes the refusal.
    serveManifest(200, R"({"version":")" + c.version + R"(","assets":{"linux/amd64":")" +
                           assetUrl() + R"("}})");
    const auto r = update();
    expectFailure(r, c.message);
    EXPECT_EQ(r.out, "");
    asked.push_back("GET " + kManifestPath);
    EXPECT_EQ(requestedPaths(), asked);
  }
}

TEST_F(UpdateE2E, PlainHttpAssetIsNeverRequested) {
  // Sent anywhere, the request would reach the proxy's port and be counted.
  const std::string plainUrl = "http://127.0.0.1:" + std::to_string(stub.proxyPort()) + "/asset";
  serveRelease(plainUrl);
  const auto r = update();
  expectFailure(r, "failed to download update: asset URL \"" + plainUrl + "\" is not an https URL");
  // The new version is announced before the asset URL is checked, so this line appears although
  // nothing is downloaded.
  EXPECT_EQ(r.out, "Updating 1.21.0 \u2192 9.9.9...\n");
  // The one connection is the manifest's; a try at the asset would make it two.
  EXPECT_EQ(stub.proxyConnections(), 1);
  EXPECT_EQ(requestedPaths(), std::vector<std::string>{"GET " + kManifestPath});
}

TEST_F(UpdateE2E, UntrustedServerIsRefusedBeforeAnythingIsRead) {
  // If this manifest were read, the run would print "Already up to date" and exit with 0, so
  // status 1 with empty output shows that it was not.
  serveManifest(200, R"({"version":"1.21.0"})");
  ReleaseStub other;
  for (const std::string& caFile : {std::string(""), other.caFile()}) {
    SCOPED_TRACE(caFile.empty() ? "system trust store" : "another CA");
    const auto r = update(caFile);
    ASSERT_EQ(r.status, 1);
    const std::string prefix = "Error: failed to check for updates: ";
    EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
    // 7 is the length of "Error: ", so this takes the rest of the first line. The detail after the
    // prefix is not fixed here; the test only requires the same message again at the end.
    const std::string message = r.err.substr(7, r.err.find('\n') - 7);
    EXPECT_TRUE(r.err.ends_with("\n\n" + message + "\n")) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Both runs fail while the connection is being set up, before any HTTP request is sent.
  EXPECT_TRUE(stub.requests().empty());
  EXPECT_EQ(readAll(program), original);
}

TEST_F(UpdateE2E, FailedDownloadIsReported) {
  // Through the proxy this reaches the stand-in, whose certificate does not name 127.0.0.1.
  serveRelease("https://127.0.0.1:1/asset");
  const auto r = update();
  ASSERT_EQ(r.status, 1);
  // Only the prefix is checked, as the text after it describes the connection error and is not
  // pinned by this test. That also rules out expectFailure(), which needs the full message.
  EXPECT_EQ(r.err.rfind("Error: failed to download update: ", 0), 0u) << r.err;
  EXPECT_EQ(readAll(program), original);
}

TEST_F(UpdateE2E, LeftoversOfAnInterruptedUpdateAreRemoved) {
  dir.write(".tolvane-cli.new", "left over");
  dir.write(".tolvane-cli.new.Ab12Cd", "left over");
  dir.write(".tolvane-cli.old", "left over");
  // A folder with content cannot be removed, even by root; it must not block the update.
  fs::create_directories(dir.path() + "/.tolvane-cli.new.Zz9999/keep");
  stub.on(kAssetPath, {200, kNewProgram});
  serveRelease(assetUrl());
  const auto r = update();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readAll(program), kNewProgram);
  // The three loose files are gone and the folder stays. It comes first because '.' sorts before
  // 't'.
  EXPECT_EQ(entries(), (std::vector<std::string>{".tolvane-cli.new.Zz9999", "tolvane-cli"}));
}

TEST_F(UpdateE2E, UpdatesRunningAtOnceTakeTurnsAndAlwaysLeaveAProgram) {
  stub.on(kAssetPath, {200, kNewProgram});
  serveRelease(assetUrl());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The previous round left the new program here, so the old one is put back; without
    // overwrite_existing copy_file would throw.
    fs::copy_file(cliPath(), program, fs::copy_options::overwrite_existing);
    // Sized before the threads start, so the elements do not move while they are written. Each
    // thread captures a reference to its own element and needs no lock.
    std::vector<RunResult> results(3);
    std::vector<std::thread> runs;
    for (auto& result : results) runs.emplace_back([&] { result = update(); });
    // All threads must be joined before results is read below.
    for (auto& t : runs) t.join();
    // Each run has to report a complete update; none may fail because another was in progress.
    for (const auto& r : results) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out,
                "Updating 1.21.0 \u2192 9.9.9...\n"
                "Updated to 9.9.9 \u2014 restart to use the new version.\n");
    }
    EXPECT_EQ(readAll(program), kNewProgram);
    EXPECT_EQ(entries(), std::vector<std::string>{"tolvane-cli"});
  }
}

}  // namespace
}  // namespace tolvane::testing
