#include "shell/update/self_update.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tolvane::testing::TempDir;

const std::string kBase = "https://releases.example";
// Must equal the base URL plus the path runUpdate appends, because ScriptedDoer looks up the
// complete URL.
const std::string kManifestUrl = kBase + "/cli/releases/latest.json";
const std::string kAssetUrl = kBase + "/asset";

// The download has to pass checkProgramFormat, which invented bytes would not. The tests ask for
// "linux/amd64", so they depend on being built for that platform.
std::string ownBinary() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Answers by URL; an unscripted URL is a transport failure.
class ScriptedDoer : public http::Doer {
 public:
  Result<http::Response> Do(const http::Request& request) override {
    // Recorded before the lookup, so a request that finds no answer is listed too.
    urls.push_back(request.url);
    const auto it = answers.find(request.url);
    if (it == answers.end()) return Error::plain("no answer for " + request.url);
    return it->second;
  }
  std::map<std::string, http::Response> answers;
  std::vector<std::string> urls;
};

// Without `contentLength` no header is set and checkReceived skips the length comparison. The
// length is text, so a case can announce a wrong number or no number at all.
http::Response ok(std::string body, std::optional<std::string> contentLength = std::nullopt) {
  http::Response r{200, "200 OK", {}, std::move(body)};
  if (contentLength) r.headers.set("Content-Length", *contentLength);
  return r;
}

// Version 9.9.9 differs from the fixture's default 1.21.0, which takes runUpdate past its
// up-to-date check. The asset URL has to equal kAssetUrl.
const std::string kManifest =
    R"({"version":"9.9.9","assets":{"linux/amd64":"https://releases.example/asset"}})";

struct UpdateRun {
  Status status;
  std::string out;
};

struct UpdateFixture {
  TempDir dir;
  // Declared after `dir` because members are initialised in order and this one writes into that
  // folder.
  std::string program = dir.write("tolvane-cli", "old program");
  FileOps files = realFileOps();

  UpdateRun run(http::Doer& doer, const std::string& version = "1.21.0") {
    std::ostringstream out;
    // `files` is copied into the services here, so a test that replaces one of its operations must
    // do so before calling run().
    UpdateServices services{doer, files, [this]() -> Result<std::string> { return program; }, out};
    const Status st = runUpdate({kBase, version, "linux/amd64"}, services);
    return {st, out.str()};
  }
  std::string content() const { return files::readFile(program, UINTMAX_MAX).value(); }
  // Listing the whole folder lets a test notice a temporary or lock file left beside the program.
  // The order of the names is unspecified, which does not matter when a single entry is expected.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
    return names;
  }
};

TEST(RunUpdate, InstallsAWholeProgramOfTheAnnouncedLength) {
  const std::string program = ownBinary();
  // A compressed download announces its size on the wire; the client has decoded it.
  http::Response compressed = ok(program, "1234");
  // With this header checkReceived ignores Content-Length, so "1234" need not match the body's
  // size. Without it the update would fail on the length.
  compressed.headers.set("Content-Encoding", "gzip");
  for (const http::Response& download : {ok(program, std::to_string(program.size())), compressed}) {
    SCOPED_TRACE(download.headers.get("Content-Encoding"));
    UpdateFixture f;
    ScriptedDoer doer;
    doer.answers[kManifestUrl] = ok(kManifest);
    doer.answers[kAssetUrl] = download;
    const UpdateRun r = f.run(doer);
    ASSERT_TRUE(r.status.ok()) << r.status.error().msg;
    EXPECT_EQ(f.content(), program);
    EXPECT_EQ(f.entries(), std::vector<std::string>{"tolvane-cli"});
  }
}

TEST(RunUpdate, RefusesDownloadsThatAreNotAWholeProgramBeforeTouchingTheFile) {
  const std::string program = ownBinary();
  // The length is compared before the format, so 1000 bytes announced as 2000 are reported as a
  // length mismatch although the program is also incomplete. The HTML page and the half program
  // announce no length and therefore get as far as the format check.
  const struct {
    const char* name;
    http::Response download;
    std::string message;
  } cases[] = {
      {"an HTML page", ok("<html><body>Service Unavailable</body></html>"),
       "failed to apply update: downloaded file is not a linux/amd64 program"},
      {"shorter than announced", ok(program.substr(0, 1000), "2000"),
       "failed to apply update: downloaded 1000 bytes, but the server announced 2000"},
      {"longer than announced", ok(program, "10"),
       "failed to apply update: downloaded " + std::to_string(program.size()) +
           " bytes, but the server announced 10"},
      {"a length that is no number", ok(program, "lots"),
       R"(failed to apply update: the server announced "lots" as the download's length)"},
      {"cut short without a length", ok(program.substr(0, program.size() / 2)),
       "failed to apply update: downloaded file is cut short: its headers place parts of the "
       "linux/amd64 program beyond its " +
           std::to_string(program.size() / 2) + " bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateFixture f;
    ScriptedDoer doer;
    doer.answers[kManifestUrl] = ok(kManifest);
    doer.answers[kAssetUrl] = c.download;
    const UpdateRun r = f.run(doer);
    ASSERT_FALSE(r.status.ok());
    EXPECT_EQ(r.status.error().msg, c.message);
    EXPECT_EQ(f.content(), "old program");
    EXPECT_EQ(f.entries(), std::vector<std::string>{"tolvane-cli"});
  }
}

TEST(RunUpdate, SecondUpdateWaitsForTheFirstThenGivesUpWithoutDownloading) {
  UpdateFixture f;
  // Shortens the wait for the lock to 100 ms, so the test soon reaches the point where the update
  // gives up.
  f.files.lockFolder = [](const std::string& folder) { return files::lockFolder(folder, 100ms); };
  // Plays the first update: the result must stay alive until runUpdate returns, since the lock is
  // held through it.
  auto running = files::lockFolder(f.dir.path(), 0ms);
  ASSERT_TRUE(running.ok());
  ScriptedDoer doer;
  doer.answers[kManifestUrl] = ok(kManifest);
  doer.answers[kAssetUrl] = ok(ownBinary());
  const UpdateRun r = f.run(doer);
  ASSERT_FALSE(r.status.ok());
  EXPECT_EQ(r.status.error().msg, "failed to apply update: another update may be running: lock " +
                                      f.dir.path() + ": held by another process");
  // The lock is taken after the manifest is read but before the asset is requested, so one URL is
  // expected.
  EXPECT_EQ(doer.urls, std::vector<std::string>{kManifestUrl});
  EXPECT_EQ(f.content(), "old program");
}

TEST(RunUpdate, ServerVersionWithEscapeSequencesIsRefusedBeforeTheDownload) {
  UpdateFixture f;
  ScriptedDoer doer;
  doer.answers[kManifestUrl] = ok(
      R"({"version":"9.9.9\u001b]0;pwned\u0007\u001b[2J\rUpdated to 6.6.6","assets":{"linux/amd64":"https://releases.example/asset"}})");
  doer.answers[kAssetUrl] = ok(ownBinary());
  const UpdateRun r = f.run(doer);
  ASSERT_FALSE(r.status.ok());
  EXPECT_EQ(r.status.error().msg,
            R"(failed to parse release manifest: version "9.9.9\x1b]0;pwned\a\x1b[2J\rUpdated to )"
            R"(6.6.6" holds a control character or line break)");
  // The refusal comes from parseManifest, before the "Updating" line is written, so nothing is
  // printed.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(doer.urls, std::vector<std::string>{kManifestUrl});
  EXPECT_EQ(f.content(), "old program");
}

// Sets SSL_CERT_FILE for the scope of a test.
class TrustedCa {
 public:
  // newReleaseDoer accepts https only, so the client has to trust the stub's own CA. The
  // environment belongs to the whole process, hence the removal in the destructor.
  explicit TrustedCa(const std::string& file) { setenv("SSL_CERT_FILE", file.c_str(), 1); }
  ~TrustedCa() { unsetenv("SSL_CERT_FILE"); }
};

TEST(RunUpdate, SilentReleaseServerEndsTheUpdate) {
  using tolvane::testing::PortalStub;
  using tolvane::testing::StubResponse;
  const ReleaseLimits limits{1s, 1s};
  PortalStub stub(PortalStub::Tls::On);
  TrustedCa trust(stub.caFile());
  const std::string base = stub.baseUrl();
  // Built here instead of using kManifest because the asset URL must carry the stub's address,
  // known only at run time.
  const std::string manifest =
      R"({"version":"9.9.9","assets":{"linux/amd64":")" + base + R"(/asset"}})";
  const std::string program = ownBinary();

  // The first case stalls before any header, so its asset is never requested and stays empty. The
  // second stalls after part of the body has arrived, which shows that the idle limit also applies
  // in the middle of a download.
  const struct {
    const char* name;
    StubResponse manifest;
    StubResponse asset;
    std::string message;
  } cases[] = {
      {"no answer to the manifest request",
       {.body = manifest, .delayBeforeHeaders = 5s},
       {},
       "failed to check for updates: Get \"" + base +
           "/cli/releases/latest.json\": the server sent nothing for 1 s"},
      {"the download stops half-way",
       {.body = manifest},
       {.body = program, .delayMidBody = 5s},
       "failed to download update: Get \"" + base + "/asset\": the server sent nothing for 1 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stub.on("GET", "/cli/releases/latest.json", c.manifest);
    stub.on("GET", "/asset", c.asset);
    UpdateFixture f;
    const auto doer = newReleaseDoer(limits);
    std::ostringstream out;
    UpdateServices services{*doer, f.files, [&f]() -> Result<std::string> { return f.program; },
                            out};
    const auto start = std::chrono::steady_clock::now();
    const Status st = runUpdate({base, "1.21.0", "linux/amd64"}, services);
    // The bound lies between the 1 s limit and the stub's 5 s delay, so passing means the client
    // gave up and did not wait the delay out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().msg, c.message);
    EXPECT_EQ(f.content(), "old program");
  }
}

TEST(RunUpdate, DownloadBeyondTheCeilingLeavesTheProgramAlone) {
  using tolvane::testing::PortalStub;
  using tolvane::testing::StubResponse;
  PortalStub stub(PortalStub::Tls::On);
  TrustedCa trust(stub.caFile());
  const std::string base = stub.baseUrl();
  stub.on("GET", "/cli/releases/latest.json",
          {.body = R"({"version":"9.9.9","assets":{"linux/amd64":")" + base + R"(/asset"}})"});
  const std::string program = ownBinary();
  // One byte less than the program is the smallest possible excess. The same ceiling applies to
  // the manifest, which is far smaller.
  const std::uint64_t ceiling = program.size() - 1;
  // The first asset really sends too much. The second sends 4 bytes but declares 8 GiB, so the
  // expected limit error has to come from the declared length. Its literal is split because
  // "\x7fE" would be read as one longer hex escape.
  const StubResponse assets[] = {
      {.body = program},
      {.body = "\x7f"
               "ELF",
       .declaredLength = std::size_t{8} << 30,
       .close = true},
  };
  for (const StubResponse& asset : assets) {
    stub.on("GET", "/asset", asset);
    UpdateFixture f;
    // The connect and idle limits keep their defaults.
    const auto doer = newReleaseDoer({.maxBytes = ceiling});
    std::ostringstream out;
    UpdateServices services{*doer, f.files, [&f]() -> Result<std::string> { return f.program; },
                            out};
    const Status st = runUpdate({base, "1.21.0", "linux/amd64"}, services);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().msg, "failed to download update: Get \"" + base +
                                  "/asset\": response body exceeds the limit of " +
                                  std::to_string(ceiling) + " bytes");
    EXPECT_EQ(f.content(), "old program");
  }
}

TEST(RunUpdate, ReleaseServerThatNeverCompletesTheHandshakeEndsTheUpdate) {
  // Connections wait in the listen queue: accepted by the system, never answered.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // Zeroed, so the port is 0 and the system picks a free one at bind; getsockname reads it back
  // for the URL.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 8), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string base = "https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  UpdateFixture f;
  // The idle limit is left at 60 s on purpose: ending within 4 s shows that the 1 s connect limit
  // covers the TLS handshake as well as the TCP connection.
  const auto doer = newReleaseDoer({1s, 60s});
  std::ostringstream out;
  UpdateServices services{*doer, f.files, [&f]() -> Result<std::string> { return f.program; }, out};
  const auto start = std::chrono::steady_clock::now();
  const Status st = runUpdate({base, "1.21.0", "linux/amd64"}, services);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  ::close(fd);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().msg,
            "failed to check for updates: Get \"" + base +
                "/cli/releases/latest.json\": no connection to the server within 1 s");
  EXPECT_EQ(f.content(), "old program");
}

}  // namespace
}  // namespace tolvane::shell
