// PowerShell for real: the completion script the program prints, loaded by the README's own
// $PROFILE line into pwsh and driven with TabExpansion2 against a portal stand-in holding
// hostile IDs; the README's lines for reading the output; and the Windows replay line, read
// by PowerShell's parser. Each completion is put into its line as PowerShell would and the
// line parsed again: the argument must be the exact ID, and nothing may run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "platform/http/curl_command.h"
#include "platform/http/trace_log.h"
#include "platform/json/json.h"
#include "tests/support/portal_stub.h"
#include "tests/support/pwsh.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

// The README's code for PowerShell: the $PROFILE line of the completion table, and the line
// that makes PowerShell read the program's output as UTF-8.
std::string readmeCode(std::string_view after) {
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const auto at = readme.find(after);
  if (at == std::string::npos) return "";
  const auto start = readme.find('`', at + after.size()) + 1;
  std::string code = readme.substr(start, readme.find('`', start) - start);
  for (auto bar = code.find("\\|"); bar != std::string::npos; bar = code.find("\\|")) {
    code.erase(bar, 1);  // a table cell escapes its pipes
  }
  return code;
}

// Each starts with its own character, so typing it selects that ID alone.
constexpr const char* kHostileIds[] = {
    "a'; New-Item pwned #",
    "b$(New-Item pwned)",
    "c`$(New-Item pwned)`",
    "d\"; New-Item pwned #",
    "e\xe2\x80\x99; New-Item pwned; \xe2\x80\x98",  // typographic single quotes
    "g\xe2\x80\x9d; New-Item pwned #",              // a typographic double quote
    "h\xc2\xa0--api-url=http://127.0.0.1:1",        // NBSP: would add a flag
    "i\xe3\x80\x80j\xe2\x80\x82k\xe2\x80\xafl",     // more Unicode spaces
    "m;New-Item pwned",
    "n@(New-Item pwned){x}|y&z<w>v,u",
    "o#comment",
    "p*?[x]~",
    "Ann\xc3\xa9x",
};

class PowerShellE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto found = pwshPath();
    if (!found) GTEST_SKIP() << "pwsh not found: the PowerShell tests did not run";
    pwsh_ = *found;
    std::string body = "[";
    for (const char* id : kHostileIds) {
      body += (body.size() > 1 ? "," : "") + std::string(R"({"id":)") + json::quoteString(id) +
              R"(,"name":"Zo\u00eb \u2018x\u2019"})";
    }
    stub_.on("GET", "/rest/v1/sites", {.body = body + "]"});
    const std::string bin = std::filesystem::absolute(cliPath()).parent_path().string();
    opts_.env["PATH"] = bin + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "");
    opts_.env["TOLVANE_API_URL"] = stub_.baseUrl();
    opts_.env["TOLVANE_API_KEY"] = "k";
    opts_.env["HOME"] = dir_.path() + "/home";
    opts_.cwd = dir_.path() + "/work";
    opts_.timeoutSeconds = 180;
    std::filesystem::create_directories(*opts_.cwd);
  }

  struct Completion {
    std::string text;      // what PowerShell puts in place of the word
    std::string argument;  // the line's last argument once that is done, parsed again
  };

  // Tab at the end of each line, in one pwsh that loaded the script through $PROFILE.
  std::vector<std::vector<Completion>> complete(const std::vector<std::string>& lines) {
    dir_.write("home/.config/powershell/Microsoft.PowerShell_profile.ps1",
               readmeCode("| PowerShell | `$PROFILE`: ") + "\n");
    std::string input;
    for (const auto& line : lines) input += asHex(line) + "\n";
    const std::string in = dir_.write("lines.hex", input);
    const std::string out = dir_.path() + "/completions.txt";
    const auto r = runPwsh(pwsh_, dir_, R"PS(
$utf8 = [System.Text.UTF8Encoding]::new($false)
$answers = foreach ($hex in [System.IO.File]::ReadAllLines($args[0])) {
    $line = $utf8.GetString([Convert]::FromHexString($hex))
    $r = TabExpansion2 -inputScript $line -cursorColumn $line.Length
    (@($r.CompletionMatches) | ForEach-Object {
        $inserted = $line.Substring(0, $r.ReplacementIndex) + $_.CompletionText +
            $line.Substring($r.ReplacementIndex + $r.ReplacementLength)
        [Convert]::ToHexString($utf8.GetBytes($_.CompletionText)) + ':' +
            [Convert]::ToHexString($utf8.GetBytes($inserted))
    }) -join ','
}
[System.IO.File]::WriteAllLines($args[1], [string[]]@($answers), $utf8)
)PS",
                           {in, out}, opts_, true);
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    std::vector<std::vector<std::string>> texts;
    std::vector<std::string> inserted;
    std::ifstream file(out);
    std::string answer;
    while (std::getline(file, answer)) {
      texts.emplace_back();
      std::stringstream parts(answer);
      std::string part;
      while (std::getline(parts, part, ',')) {
        const auto colon = part.find(':');
        texts.back().push_back(fromHex(part.substr(0, colon)));
        inserted.push_back(fromHex(part.substr(colon + 1)));
      }
    }
    EXPECT_EQ(texts.size(), lines.size());
    const auto parsed = pwshArguments(pwsh_, inserted);
    EXPECT_EQ(parsed.size(), inserted.size());
    std::vector<std::vector<Completion>> all;
    std::size_t k = 0;
    for (const auto& caseTexts : texts) {
      all.emplace_back();
      for (const auto& text : caseTexts) {
        const bool plain = k < parsed.size() && parsed[k] && !parsed[k]->empty();
        EXPECT_TRUE(plain) << "not one plain command: " << inserted[k];
        all.back().push_back({text, plain ? parsed[k]->back() : ""});
        ++k;
      }
    }
    EXPECT_FALSE(std::filesystem::exists(*opts_.cwd + "/pwned"));
    return all;
  }

  static std::set<std::string> arguments(const std::vector<Completion>& completions) {
    std::set<std::string> out;
    for (const auto& c : completions) out.insert(c.argument);
    return out;
  }

  std::string pwsh_;
  TempDir dir_;
  PortalStub stub_;
  RunOptions opts_;
};

TEST_F(PowerShellE2E, EveryIdCompletesWholeInEveryQuoteTheWordIsIn) {
  const char* states[] = {"", "'", "\"", "\xe2\x80\x98", "\xe2\x80\x9c"};
  std::vector<std::string> lines;
  for (const char* state : states) {
    for (const char* id : kHostileIds) {
      lines.push_back(std::string("tolvane-cli sites get ") + state + std::string(id, 1));
    }
  }
  const auto got = complete(lines);
  ASSERT_EQ(got.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string id = kHostileIds[i % std::size(kHostileIds)];
    EXPECT_EQ(arguments(got[i]), std::set<std::string>{id}) << lines[i];
  }
}

TEST_F(PowerShellE2E, FlagValuesConfigurationAndFileNamesComplete) {
  dir_.write("work/My Configs/t.yaml", "api_url: " + stub_.baseUrl() + "\napi_key: k\n");
  dir_.write("work/Bob\xe2\x80\x99s report.json", "{}");
  dir_.write("work/x\xe2\x80\x99;New-Item pwned;\xe2\x80\x99 y", "");
  opts_.env.erase("TOLVANE_API_URL");
  const auto got = complete({
      "tolvane-cli sites list --format ",
      "tolvane-cli sites list --s na",
      "tolvane-cli --config 'My Configs/t.yaml' sites get h",
      "tolvane-cli version --config Bob",
      "tolvane-cli version --config x",
  });
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(arguments(got[0]), (std::set<std::string>{"json", "table"}));
  ASSERT_EQ(got[1].size(), 2u);
  EXPECT_EQ(got[1][0].text, "'name asc'");
  EXPECT_EQ(arguments(got[1]), (std::set<std::string>{"name asc", "name desc"}));
  EXPECT_EQ(arguments(got[2]), std::set<std::string>{kHostileIds[6]});
  ASSERT_EQ(got[3].size(), 1u);
  EXPECT_EQ(got[3][0].text, "'Bob\xe2\x80\x99\xe2\x80\x99s report.json'");
  EXPECT_EQ(arguments(got[3]), std::set<std::string>{"Bob\xe2\x80\x99s report.json"});
  EXPECT_EQ(arguments(got[4]),
            std::set<std::string>{"x\xe2\x80\x99;New-Item pwned;\xe2\x80\x99 y"});
}

// The README's line for reading the output, as written, before ConvertFrom-Json.
TEST_F(PowerShellE2E, ReadmesUtf8LineLetsConvertFromJsonReadTheOutput) {
  const std::string line = readmeCode(
      "read its output with `ConvertFrom-Json` or any other "
      "PowerShell command, set\n");
  ASSERT_NE(line.find("OutputEncoding"), std::string::npos) << line;
  const std::string out = dir_.path() + "/name.txt";
  const auto r = runPwsh(pwsh_, dir_,
                         line +
                             "\n$sites = tolvane-cli sites list | ConvertFrom-Json\n"
                             "[System.IO.File]::WriteAllText($args[0], $sites[0].name)\n",
                         {out}, opts_);
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(out);
  std::string name;
  std::getline(in, name);
  EXPECT_EQ(name, "Zo\xc3\xab \xe2\x80\x98x\xe2\x80\x99");
}

// PowerShell must give curl.exe the arguments a POSIX shell gives curl for the same request
// (that line is proved against curl itself in the trace tests), and the trace's masked line
// must hold the key in no spelling.
TEST_F(PowerShellE2E, TheWindowsReplayLineGivesCurlExeTheRequestsArgumentsWithoutTheKey) {
  const std::string key =
      "KEYSTART'\xe2\x80\x99\"<$`\xc2\xa0"
      "KEYEND";
  const std::string inBody = json::quoteString(key);
  const std::vector<http::Request> requests = {
      {"GET", "https://p.example/rest/v1/sites?q[name_cont]=a'b\xe2\x80\x99&x=$y", {}, {}},
      {"POST",
       "https://p.example/rest/v1/tenants",
       {},
       R"({"name":"O'Hara \"x\" `y` $z","note":)" + inBody +
           ",\"nb\":\"a\xc2\xa0\xe3\x80\x80"
           "b\"}"},
      {"PUT", "https://p.example/rest/v1/sites/s-1", {}, std::string("-a.b")},
      {"PATCH", "https://p.example/rest/v1/sites/s-1", {}, "\xe2\x80\x9cq\xe2\x80\x9d --%"},
  };
  std::vector<std::string> posix;
  std::vector<std::string> powershell;
  std::vector<std::string> masked;
  http::TraceLog log(std::cout, {key});
  for (http::Request r : requests) {
    r.headers.add("Authorization", "Bearer " + key);
    r.headers.add("X-Note", "\xe2\x80\x98it\xe2\x80\x99s\xe2\x80\x99 $HOME");
    posix.push_back(http::curlCommand(r, key, "TOLVANE_API_KEY", http::ReplayShell::posix));
    powershell.push_back(
        http::curlCommand(r, key, "TOLVANE_API_KEY", http::ReplayShell::powershell));
    masked.push_back(log.masked(powershell.back()));
  }
  // What bash hands curl, NUL-separated.
  std::string program;
  for (const auto& line : posix) {
    program += "set -- " + line.substr(std::string("curl ").size()) +
               "; printf '\\1'; printf '%s\\0' \"$@\"\n";
  }
  RunOptions bashOpts;
  bashOpts.env["TOLVANE_API_KEY"] = key;
  const auto bash = runProgram("/bin/bash", {"--norc", "-c", program}, bashOpts);
  ASSERT_EQ(bash.status, 0) << bash.err;
  std::vector<std::vector<std::string>> want;
  for (char c : bash.out) {
    if (c == '\x01') {
      want.emplace_back(1);
    } else if (c == '\0') {
      want.back().emplace_back();
    } else {
      want.back().back() += c;
    }
  }
  for (auto& w : want) w.pop_back();  // the empty piece after the last NUL
  const auto got = pwshArguments(pwsh_, powershell, {{"TOLVANE_API_KEY", key}});
  const auto gotMasked = pwshArguments(pwsh_, masked);
  ASSERT_EQ(got.size(), requests.size());
  ASSERT_EQ(gotMasked.size(), requests.size());
  ASSERT_EQ(want.size(), requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    EXPECT_TRUE(powershell[i].starts_with("curl.exe ")) << powershell[i];
    EXPECT_EQ(got[i], want[i]) << powershell[i];
    EXPECT_TRUE(gotMasked[i].has_value()) << masked[i];
    for (const char* part : {"KEYSTART", "KEYEND"}) {
      EXPECT_EQ(masked[i].find(part), std::string::npos) << masked[i];
    }
  }
}

}  // namespace
}  // namespace tolvane::testing
