// tolvane-portal against hostile clients and shared or odd database files: each test starts
// real portal processes and talks to them as such a client would.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/json/json.h"
#include "portal/db.h"
#include "tests/support/content_encoding.h"
#include "tests/support/portal_process.h"
#include "tests/support/raw_client.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::string fileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// What a client costs is bounded before any work: each hostile request gets its refusal
// while the client is still sending, and a limit counts decoded bytes.
TEST(PortalHardeningE2E, OversizedRequestsAreRefusedBeforeTheyAreRead) {
  PortalProcess portal({"--empty"});
  const std::string post = "POST /rest/v1/webhook_endpoints HTTP/1.1\r\nHost: x\r\n";
  const std::string auth = "Authorization: Bearer " + portal.key() + "\r\n";
  const std::string chunked = "Transfer-Encoding: chunked\r\nContent-Type: application/json\r\n";
  const std::string inflating = contentEncoded("gzip", std::string(4 << 20, ' '));
  ASSERT_LT(inflating.size(), 64u << 10);
  struct Case {
    const char* what;
    std::string head;
    // Body pieces, sent until the portal stops taking them; none ends the body.
    std::function<std::string(int)> piece;
    int pieces;
    int status;
  } cases[] = {
      {"a chunked body without a key", post + chunked + "\r\n",
       [](int) { return spacesChunk(64 << 10); }, 1, 401},
      {"a chunked body over the limit", post + auth + chunked + "\r\n",
       [](int) { return spacesChunk(64 << 10); }, 40, 413},
      {"a compressed body inflating past the limit",
       post + auth + "Content-Encoding: gzip\r\nContent-Length: " +
           std::to_string(inflating.size()) + "\r\n\r\n",
       [&](int) { return inflating; }, 1, 413},
      {"a header flood", post,
       [](int i) { return "X-Flood-" + std::to_string(i) + ": " + std::string(200, 'a') + "\r\n"; },
       4000, 431},
  };
  for (const auto& c : cases) {
    RawClient client(portal.port());
    ASSERT_TRUE(client.send(c.head)) << c.what;
    for (int i = 0; i < c.pieces && client.send(c.piece(i)); ++i) {
    }
    EXPECT_EQ(statusOf(client.answer()), c.status) << c.what;
  }
  // And it still answers.
  RawClient after(portal.port());
  after.send("GET /rest/v1/sites HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + auth + "\r\n");
  EXPECT_EQ(statusOf(after.answer()), 200);
}

// A dozen clients trickling header lines hold no one else up.
TEST(PortalHardeningE2E, TricklingClientsLeaveOthersAnswered) {
  PortalProcess portal({"--empty"});
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 12; ++i) {
    slow.push_back(std::make_unique<RawClient>(portal.port()));
    slow.back()->send("GET /rest/v1/sites HTTP/1.1\r\nHost: x\r\n");
  }
  httplib::Client client(portal.url());
  client.set_read_timeout(std::chrono::seconds(1));
  client.set_connection_timeout(std::chrono::seconds(1));
  for (int round = 0; round < 4; ++round) {
    for (auto& s : slow) s->send("X-Slow: " + std::to_string(round) + "\r\n");
    const auto start = Clock::now();
    auto r = client.Get("/rest/v1/sites", {{"Authorization", "Bearer " + portal.key()}});
    ASSERT_TRUE(r) << "round " << round << ": " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << "round " << round;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

// An update or an action through one portal racing a delete of the same record through
// another on the same file: each answers as the API would, and neither crashes.
TEST(PortalHardeningE2E, TwoPortalsOnOneFileRaceWritesAndDeletes) {
  TempDir dir;
  const std::string db = dir.path() + "/shared.db";
  PortalProcess writer({"--db", db, "--empty"});
  PortalProcess deleter({"--db", db});
  const httplib::Headers auth{{"Authorization", "Bearer " + writer.key()}};
  httplib::Client w(writer.url()), d(deleter.url());
  for (int round = 0; round < 200; ++round) {
    auto created = w.Post("/rest/v1/webhook_endpoints", auth, R"({"url":"https://example.com/r"})",
                          "application/json");
    ASSERT_TRUE(created && created->status == 201) << "round " << round;
    const std::string path =
        "/rest/v1/webhook_endpoints/" + json::parse(created->body)->object().find("id")->string();
    std::atomic<bool> go{false};
    std::thread remover([&] {
      while (!go) {
      }
      auto r = d.Delete(path, auth);
      EXPECT_TRUE(r && r->status == 204) << "round " << round;
    });
    go = true;
    auto r = round % 2 == 0 ? w.Put(path, auth, R"({"description":"moved"})", "application/json")
                            : w.Post(path + "/rotate_secret", auth, "", "application/json");
    remover.join();
    ASSERT_TRUE(r) << "round " << round << ": the writing portal did not answer";
    // Before the delete, or after it: never a failure of the portal.
    EXPECT_TRUE(r->status == 200 || r->status == 404) << "round " << round << ": " << r->body;
  }
  EXPECT_EQ(writer.stop(), 0) << writer.log();
  EXPECT_EQ(deleter.stop(), 0) << deleter.log();
}

// Keys come from the system's random source: with the estate and the clock fixed, nothing
// else tells runs apart. (Where std::random_device draws from hardware, the former 32-bit
// seed passes this too: its width shows only after some 2^16 runs.)
TEST(PortalHardeningE2E, KeysDifferAcrossRunsWithAFixedClock) {
  std::set<std::string> keys;
  for (int run = 0; run < 3; ++run) {
    PortalProcess portal({"--empty", "--seed", "1", "--now", "2026-01-01T00:00:00Z"});
    EXPECT_EQ(portal.key().size(), 32u);
    EXPECT_EQ(portal.key().find_first_not_of("0123456789abcdef"), std::string::npos);
    keys.insert(portal.key());
  }
  EXPECT_EQ(keys.size(), 3u);
}

// A portal refuses, before changing anything, a database it cannot trust: another
// program's file, a newer portal's, or one whose stored key would break out of the quotes
// of the printed export lines.
TEST(PortalHardeningE2E, RefusesDatabasesItCannotTrustAndLeavesThemAlone) {
  TempDir dir;
  const auto portalMade = [&](const std::string& path, const std::string& sql) {
    { PortalProcess maker({"--db", path, "--empty"}); }
    auto db = portal::Db::open(path);
    ASSERT_TRUE(db.ok());
    auto s = (*db)->prepare(sql);
    s->bind({});
    s->step();
  };
  struct Case {
    const char* file;
    std::function<void(const std::string&)> make;
    const char* message;
  } cases[] = {
      {"foreign.db",
       [](const std::string& path) {
         auto db = portal::Db::open(path);
         ASSERT_TRUE(db.ok());
         (*db)->exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)");
         (*db)->exec("INSERT INTO notes (text) VALUES ('keep me')");
       },
       "is an SQLite database of another program"},
      {"newer.db", [&](const std::string& path) { portalMade(path, "PRAGMA user_version = 99"); },
       "is newer than this tolvane-portal knows"},
      {"quote.db",
       [&](const std::string& path) {
         portalMade(path,
                    "UPDATE portal_meta SET value = 'x''; touch pwned; ''' WHERE key = 'api_key'");
       },
       "is not a word of printable characters without quotes"},
      {"newline.db",
       [&](const std::string& path) {
         portalMade(path,
                    "UPDATE portal_meta SET value = 'k' || char(10) || 'touch pwned' WHERE "
                    "key = 'api_key'");
       },
       "is not a word of printable characters without quotes"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.path() + "/" + c.file;
    c.make(path);
    const std::string before = fileBytes(path);
    RunOptions o;
    o.timeoutSeconds = 10;
    const RunResult r = runProgram(portalPath(), {"--port", "0", "--db", path}, o);
    EXPECT_EQ(r.status, 1) << c.file << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.file;
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(fileBytes(path) == before) << c.file << " was changed";
  }
}

// The request log never shows the key, however the request line spells it.
TEST(PortalHardeningE2E, TheLogMasksTheKeyInEveryEncoding) {
  PortalProcess portal({"--empty"});
  const std::string key = portal.key();
  std::string upper, lower, mixed;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(key[i]));
    upper += hex;
    std::snprintf(hex, sizeof hex, "%%%02x", static_cast<unsigned char>(key[i]));
    lower += hex;
    mixed += i % 2 == 0 ? std::string(1, key[i]) : std::string(hex);
  }
  for (const auto& form : {key, upper, lower, mixed}) {
    RawClient client(portal.port());
    client.send("GET /rest/v1/sites?token=" + form + " HTTP/1.1\r\nHost: x\r\nConnection: " +
                "close\r\nAuthorization: Bearer " + key + "\r\n\r\n");
    EXPECT_EQ(statusOf(client.answer()), 200);
  }
  const std::string log = portal.log();
  for (const auto& form : {key, upper, lower, mixed, key.substr(0, 8), upper.substr(0, 24)}) {
    EXPECT_EQ(log.find(form), std::string::npos) << form << "\n" << log;
  }
  EXPECT_NE(log.find("token=***"), std::string::npos) << log;
}

}  // namespace
}  // namespace tolvane::testing
