// Value and ID completion driven through real bash, zsh and fish: each shell loads the script
// `tolvane-cli completion <shell>` prints, is given a typed line and Tab, and the test reads
// the candidates that shell's completion machinery received. IDs come from a portal stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>

#include "platform/json/json.h"
#include "platform/shell_words/bash_words.h"
#include "tests/support/hostile_text.h"
#include "tests/support/portal_stub.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

// What a Tab gave: the full word each candidate makes (unescaped), with its description
// where the shell shows one.
struct Offer {
  std::string word;
  std::string description;
  bool operator==(const Offer&) const = default;
};
using Offers = std::vector<Offer>;
void PrintTo(const Offer& o, std::ostream* os) {
  *os << ::testing::PrintToString(o.word) << " -- " << ::testing::PrintToString(o.description);
}

std::string unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Words of a line as bash's COMP_WORDS holds them: '=' and ':' break words and stand alone.
std::vector<std::string> bashWords(const std::string& line) {
  std::vector<std::string> words{""};
  for (char c : line) {
    if (c == ' ') {
      if (!words.back().empty()) words.push_back("");
    } else if (c == '=' || c == ':') {
      if (!words.back().empty()) words.push_back("");
      words.back() = std::string(1, c);
      words.push_back("");
    } else {
      words.back() += c;
    }
  }
  // A break character under the cursor is the current word itself.
  if (words.back().empty() && words.size() > 1 &&
      (words[words.size() - 2] == "=" || words[words.size() - 2] == ":")) {
    if (!line.empty() && line.back() != ' ') words.pop_back();
  }
  return words;
}

class ShellCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* shell : {"bash", "zsh", "fish"}) {
      const auto script = runCli({"completion", shell});
      ASSERT_EQ(script.status, 0) << script.err;
      scripts_[shell] = dir_.write(std::string("tolvane-cli.") + shell, script.out);
    }
    // The scripts ask the program by the name typed: the built one comes first on PATH.
    const std::string bin = std::filesystem::absolute(cliPath()).parent_path().string();
    opts_.env["PATH"] = bin + ":/usr/bin:/bin";
    opts_.cwd = dir_.path();
    opts_.timeoutSeconds = 120;
  }

  // bash: the registered function called as bash calls it on Tab; the candidates are what
  // it left in COMPREPLY, put back after the part of the word bash keeps.
  Offers bash(const std::string& line) {
    const auto words = bashWords(line);
    std::string array = "COMP_WORDS=(tolvane-cli";
    for (const auto& w : words) array += " " + shell_words::posixQuoted(w);
    array += ")";
    const std::string program =
        "source \"$1\" || exit 10\n"
        "fn=$(complete -p tolvane-cli) || exit 11\n"
        "fn=${fn#*-F }; fn=${fn%% *}\n" +
        array +
        "\nCOMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
        "\"$fn\" tolvane-cli || exit 12\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const auto r =
        runProgram("/bin/bash", {"--norc", "-c", program, "bash", scripts_["bash"]}, opts_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The part of the current word before bash's own word: "--sort" of "--sort=na".
    const std::string typed = line.substr(line.rfind(' ') + 1);
    const std::string kept = typed.substr(0, typed.size() - words.back().size());
    Offers out;
    for (const auto& l : lines(r.out)) {
      if (!l.empty()) out.push_back({kept + unescape(l), ""});
    }
    return out;
  }

  // zsh: an interactive zsh in a pseudo-terminal (zpty) with compinit, typed at and sent Tab;
  // compadd is wrapped to record each candidate it is given and its display text.
  std::vector<Offers> zsh(const std::vector<std::string>& typed) {
    const std::string harness = dir_.write("capture.zsh", R"ZSH(
zmodload zsh/zpty || exit 3
script=$1 out=$2
shift 2
zpty z zsh -f -i
# Each step waits for the prompt, so no input typed ahead is dropped.
step() { zpty -w z "$1"; zpty -r z junk '*READY>*' || exit 5; }
step 'PROMPT=READY\> RPROMPT= ; autoload -U compinit; compinit -u -D'
step "source ${(q)script}"
step 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return $?; fi
  local -a hits dscr; builtin compadd -A hits "$@"
  (( $@[(I)-d] )) && dscr=( "${(@P)${@[$[${@[(i)-d]}+1]]}}" )
  local i; for i in {1..$#hits}; do print -r -- "$hits[$i]"$'\''\t'\''"$dscr[$i]"; done >> $CAPTURE
}'
step 'bindkey "^I" complete-word'
n=0
for line in "$@"; do
  (( n++ ))
  step "CAPTURE=${(q)out}.$n; : > \$CAPTURE"
  zpty -w -n z "$line"$'\t\C-u'
  step "print -r done > ${(q)out}.$n.done"
done
zpty -d z
for (( i = 1; i <= n; i++ )); do [[ -e $out.$i.done ]] || exit 4; done
)ZSH");
    std::vector<std::string> args = {"-f", harness, scripts_["zsh"], dir_.path() + "/zsh-out"};
    for (const auto& t : typed) args.push_back("tolvane-cli " + t);
    const auto r = runProgram("/usr/bin/zsh", args, opts_);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Offers> all;
    for (std::size_t i = 1; i <= typed.size(); ++i) {
      std::ifstream in(dir_.path() + "/zsh-out." + std::to_string(i));
      Offers out;
      std::string l;
      while (std::getline(in, l)) {
        const auto tab = l.find('\t');
        const std::string display = l.substr(tab + 1);
        const auto dash = display.find(" -- ");
        out.push_back({unescape(l.substr(0, tab)),
                       dash == std::string::npos ? "" : display.substr(dash + 4)});
      }
      all.push_back(std::move(out));
    }
    return all;
  }

  // fish: its own completion engine on the typed line (complete -C).
  Offers fish(const std::string& line) {
    const auto r = runProgram("/usr/bin/fish",
                              {"--no-config", "-c", "source $argv[1]; complete -C $argv[2]",
                               scripts_["fish"], "tolvane-cli " + line},
                              opts_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Offers out;
    for (const auto& l : lines(r.out)) {
      if (l.empty()) continue;
      const auto tab = l.find('\t');
      out.push_back({l.substr(0, tab), tab == std::string::npos ? "" : l.substr(tab + 1)});
    }
    return out;
  }

  struct Case {
    std::string line;
    Offers want;  // descriptions as zsh and fish show them; bash shows none
    // File names: bash's own default completion gives them once the function offered
    // nothing (complete -o default), so its function leaves COMPREPLY empty.
    bool files = false;
  };

  // Every case in every shell. Shells order candidates their own way: compare as sets.
  void expectInEveryShell(const std::vector<Case>& cases) {
    auto sorted = [](Offers o) {
      std::sort(o.begin(), o.end(), [](const Offer& a, const Offer& b) { return a.word < b.word; });
      return o;
    };
    std::vector<std::string> typed;
    for (const auto& c : cases) typed.push_back(c.line);
    const auto zshOffers = zsh(typed);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      Offers bare;
      for (const auto& o : c.want) {
        if (!c.files) bare.push_back({o.word, ""});
      }
      EXPECT_EQ(sorted(bash(c.line)), sorted(bare)) << "bash: " << c.line;
      EXPECT_EQ(sorted(zshOffers[i]), sorted(c.want)) << "zsh: " << c.line;
      EXPECT_EQ(sorted(fish(c.line)), sorted(c.want)) << "fish: " << c.line;
    }
  }

  TempDir dir_;
  std::map<std::string, std::string> scripts_;
  RunOptions opts_;
};

Offers words(std::initializer_list<const char*> ws) {
  Offers out;
  for (const char* w : ws) out.push_back({w, ""});
  return out;
}

TEST_F(ShellCompletion, FlagValuesComeFromTheCommandsOwnFields) {
  dir_.write("portal.yaml", "api_url: x\n");
  expectInEveryShell({
      {"sites list --format ", words({"json", "table"})},
      {"sites list --format=t", words({"--format=table"})},
      {"sites list --s na", words({"name asc", "name desc"})},
      {"sites areas list --sort=site", words({"--sort=site_id asc", "--sort=site_id desc"})},
      {"visits aggregate --group-by started_at:mo",
       words({"started_at:month", "started_at:month_of_year"})},
      {"sites aggregate --group-by s", words({"state"})},
      {"floors aggregate --aggregate ",
       words({"count", "sum:level", "avg:level", "min:level", "max:level"})},
      {"sites aggregate --aggregate ", words({"count"})},
      {"webhook-endpoints list --sort ", {}},  // nothing to sort by
      {"sites list --all ", {}},               // a boolean takes no value
      {"sites list --name-cont ", {}},         // free text
      {"version --config port", words({"portal.yaml"}), true},
  });
}

class IdCompletion : public ShellCompletion {
 protected:
  void SetUp() override {
    ShellCompletion::SetUp();
    stub_.on("GET", "/rest/v1/sites",
             {.body = R"([{"id":"s1","name":"Main street"},{"id":"s2","name":"Annex"},)"
                      R"({"id":7,"name":"Tab\there"},{"name":"no id"}])"});
    stub_.on("GET", "/rest/v1/sites/s1/units",
             {.body = R"([{"id":"u1","name":"Hall"},{"id":"u2"}])"});
    opts_.env["TOLVANE_API_URL"] = stub_.baseUrl();
    opts_.env["TOLVANE_API_KEY"] = "secret";
  }

  PortalStub stub_;
};

TEST_F(IdCompletion, RecordsOfTheMatchingListWithTheirNames) {
  const Offers sites = {{"s1", "Main street"}, {"s2", "Annex"}, {"7", "Tab here"}};
  expectInEveryShell({
      {"sites get ", sites},
      {"sites get s", {{"s1", "Main street"}, {"s2", "Annex"}}},
      {"sites units list --site-id ", sites},
      {"sites units list --site-id=s2", {{"--site-id=s2", "Annex"}}},
      {"units list --site-id-eq ", sites},
      {"sites units get --site-id s1 ", {{"u1", "Hall"}, {"u2", ""}}},
      {"sites units get ", {}},  // which site? nothing asked
      {"sites get s1 ", {}},     // one ID is all get takes
  });
  for (const auto& r : stub_.requests()) {
    EXPECT_TRUE(r.target == "/rest/v1/sites?per_page=100" ||
                r.target == "/rest/v1/sites/s1/units?per_page=100")
        << r.target;
    EXPECT_EQ(r.header("Authorization"), "Bearer secret");
  }
}

TEST_F(IdCompletion, TheLinesOwnConfigurationIsUsed) {
  opts_.env.erase("TOLVANE_API_URL");
  opts_.env.erase("TOLVANE_API_KEY");
  dir_.write("other.yaml", "api_url: " + stub_.baseUrl() + "\napi_key: from-file\n");
  const Offers ids = {{"s1", "Main street"}, {"s2", "Annex"}, {"7", "Tab here"}};
  expectInEveryShell({
      {"sites get ", {}},  // no configuration at all: nothing, silently
      {"--api-url " + stub_.baseUrl() + " --api-key k sites get ", ids},
      {"sites get --config other.yaml ", ids},
  });
  std::vector<std::string> keys;
  for (const auto& r : stub_.requests()) keys.push_back(r.header("Authorization"));
  EXPECT_NE(std::find(keys.begin(), keys.end(), "Bearer k"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "Bearer from-file"), keys.end());
}

TEST_F(IdCompletion, AnyFailureCompletesNothingAndPrintsNothing) {
  stub_.on("GET", "/rest/v1/zones", {.status = 500, .body = R"({"message":"boom"})"});
  stub_.on("GET", "/rest/v1/areas", {.body = "<html>not json</html>"});
  stub_.on("GET", "/rest/v1/buildings", {.body = R"({"id":"b1"})"});
  stub_.on("GET", "/rest/v1/floors",
           {.body = R"([{"id":"f1"}])", .delayBeforeHeaders = std::chrono::seconds(30)});
  expectInEveryShell({
      {"units list --zone-id-eq ", {}},
      {"entrances list --area-id-eq ", {}},
      {"gateways list --building-id-eq ", {}},
      {"entrances list --floor-id-eq ", {}},  // the portal is too slow
  });
  // A portal that does not answer costs one Tab its 2-second limit (plus the shell's and the
  // program's start on a busy machine), not the 30 seconds it holds back.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(fish("entrances list --floor-id-eq "), Offers{});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(12));

  opts_.env["TOLVANE_API_URL"] = "http://127.0.0.1:1";  // nothing listens there
  expectInEveryShell({{"sites get ", {}}});
}

// A list answer holding one record per text, each named after the text's kind.
std::string recordsOf(std::span<const HostileText> texts) {
  std::string body = "[";
  for (const auto& t : texts) {
    body += (body.size() > 1 ? "," : "") + std::string(R"({"id":)") + json::quoteString(t.text) +
            R"(,"name":)" + json::quoteString(t.name) + "}";
  }
  return body + "]";
}

std::string percentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

TEST_F(IdCompletion, OffersTheFirstThousandRecordsAtMost) {
  std::string body = "[";
  for (int i = 0; i < 1500; ++i)
    body += (i ? "," : "") + std::string(R"({"id":"r)") + std::to_string(i) + "\"}";
  stub_.on("GET", "/rest/v1/sites", {.body = body + "]"});
  RunOptions opts = opts_;
  opts.cwd.reset();  // the program is found from the source tree
  const auto r = runCli({"__completeNoDesc", "sites", "get", ""}, opts);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto got = lines(r.out);
  ASSERT_EQ(got.size(), 1001u);
  EXPECT_EQ(got[0], "r0");
  EXPECT_EQ(got[999], "r999");
  EXPECT_EQ(got[1000], ":4");
}

// Lines typed into a real interactive bash (readline in a pseudo-terminal, driven from zsh's
// zpty) with Tab and then Enter: what readline inserted is what runs. The program then asks
// the stand-in for the record it was given, so the stand-in sees the argument bash made.
TEST_F(IdCompletion, BashWritesEveryIdForTheQuoteItGoesInto) {
  stub_.on("GET", "/rest/v1/sites", {.body = recordsOf(kShellInjections)});
  const std::string harness = dir_.write("drive-bash.zsh", R"ZSH(
zmodload zsh/zpty || exit 3
script=$1
shift
zpty b bash --norc --noprofile -i
# Reads until the output ends in one of the prompts; on failure or after 20 s, shows what
# came so far.
wait_for() {
  local chunk
  got=
  for _ in {1..2000}; do
    while zpty -rt b chunk; do got+=$chunk; done
    [[ $got == $~1 ]] && return 0
    sleep 0.01
  done
  print -r -- "no prompt after: ${(q+)got}" >&2
  exit 5
}
# A line left open (a quote nothing closed) is given up with Ctrl-C.
prompt() {
  local got
  wait_for '*(READY|MORE)> '
  if [[ $got == *MORE\>\  ]]; then
    zpty -w -n b $'\C-c'
    wait_for '*READY> '
  fi
}
# The prompts are written split so that the echo of this line cannot pass for a prompt.
zpty -w b 'PS1="READ""Y> " PS2="MO""RE> "; bind "set bell-style none"; source '${(q)script}
prompt
for line in "$@"; do
  zpty -w -n b "$line"$'\t\n'
  prompt
done
zpty -w b exit
zpty -d b
)ZSH");
  // Each state a word can be in when Tab is pressed, before the record's first letter.
  const struct {
    const char* name;
    std::string before, after;
  } states[] = {{"unquoted", "", ""},
                {"single quotes", "'", ""},
                {"double quotes", "\"", ""},
                {"ANSI-C quotes", "$'", ""},
                {"after a backslash", "", "\\"}};
  std::vector<std::string> args = {"-f", harness, scripts_["bash"]};
  std::vector<std::string> cases;
  for (const auto& state : states) {
    for (const auto& id : kShellInjections) {
      args.push_back("tolvane-cli sites get " + state.before + id.text[0] + state.after);
      cases.push_back(std::string(state.name) + ", " + std::string(id.name));
    }
  }
  // A line that injected a command may leave bash waiting where no prompt comes back.
  RunOptions opts = opts_;
  opts.timeoutSeconds = 60;
  const auto r = runProgram("/usr/bin/zsh", args, opts);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/pwned"));

  // Each line's list request, then its get request when bash ran the line.
  std::vector<std::string> fetched;
  for (const auto& req : stub_.requests()) {
    if (req.path() == "/rest/v1/sites") {
      fetched.emplace_back();
    } else if (!fetched.empty()) {
      fetched.back() = percentDecoded(req.path().substr(std::string("/rest/v1/sites/").size()));
    }
  }
  ASSERT_EQ(fetched.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& id = kShellInjections[i % std::size(kShellInjections)];
    // '!' has no safe spelling inside double quotes: that record is not offered there.
    const bool offered = !(cases[i].starts_with("double") && id.text.find('!') != id.text.npos);
    EXPECT_EQ(fetched[i], offered ? id.text : "") << cases[i];
  }
}

// zsh and fish quote candidates themselves; every shell gets each hostile ID whole or not at
// all, and a record's control characters never reach the shell.
TEST_F(IdCompletion, ControlCharactersNeverReachTheShell) {
  std::vector<HostileText> records(std::begin(kShellInjections), std::end(kShellInjections));
  for (const auto& c : kControlCharacters) records.push_back(c);
  records.push_back({"name \x1b]0;owned\x07 \xc2\x9b", "g-plain"});
  stub_.on("GET", "/rest/v1/sites", {.body = recordsOf(records)});
  Offers want;
  for (const auto& id : kShellInjections)
    want.push_back({std::string(id.text), std::string(id.name)});
  want.push_back({"g-plain", "name \\x1b]0;owned\\x07 \\u009b"});
  expectInEveryShell({{"sites get ", want}});
}

}  // namespace
}  // namespace tolvane::testing
