#include <gtest/gtest.h>

#include <filesystem>

#include "platform/shell_words/bash_words.h"
#include "tests/support/run_cli.h"

namespace tolvane::testing {
namespace {

// Loads the bash script in a real bash, finds the function it registered for tolvane-cli and
// calls it the way bash does on <Tab>: the typed words in COMP_WORDS, the cursor's in COMP_CWORD.
class BashCompletion : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto script = runCli({"completion", "bash"});
    ASSERT_EQ(script.status, 0) << script.err;
    scriptPath_ = dir_.write("tolvane-cli.bash", script.out);
    const auto noDesc = runCli({"completion", "bash", "--no-descriptions"});
    ASSERT_EQ(noDesc.status, 0) << noDesc.err;
    noDescPath_ = dir_.write("tolvane-cli-nodesc.bash", noDesc.out);
  }

  // COMPREPLY, one entry per line; `words` includes the word under the cursor (last).
  std::string complete(const std::vector<std::string>& words, bool noDescriptions = false) {
    std::string wordsArray = "COMP_WORDS=(tolvane-cli";
    for (const auto& w : words) wordsArray += " " + shell_words::posixQuoted(w);
    wordsArray += ")";
    const std::string program =
        "source \"$1\" || exit 10\n"
        "registration=$(complete -p tolvane-cli) || exit 11\n"
        "fn=${registration#*-F }; fn=${fn%% *}\n" +
        wordsArray +
        "\n"
        "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
        "COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}\n"
        "\"$fn\" tolvane-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\" "
        "|| exit 12\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    RunOptions opts;
    // The script asks the program itself, by the name typed: put the built binary on PATH.
    const std::string binDir = std::filesystem::absolute(cliPath()).parent_path().string();
    opts.env["PATH"] = binDir + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "");
    const auto r = runProgram(
        "/bin/bash", {"--norc", "-c", program, "bash", noDescriptions ? noDescPath_ : scriptPath_},
        opts);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  TempDir dir_;
  std::string scriptPath_;
  std::string noDescPath_;
};

TEST_F(BashCompletion, CompletesCommandNames) {
  EXPECT_EQ(complete({"ver"}), "version\n");
  EXPECT_EQ(complete({"completion", "b"}), "bash\n");
  EXPECT_EQ(complete({"completion", ""}), "bash\nfish\npowershell\nzsh\n");
  EXPECT_EQ(complete({"--format", "table", "he"}), "help\n");
  EXPECT_EQ(complete({"he"}, true), "help\n");
  const std::string all = complete({""});
  for (const char* name : {"completion\n", "help\n", "version\n"}) {
    EXPECT_NE(all.find(name), std::string::npos) << all;
  }
  EXPECT_EQ(all.find("__complete"), std::string::npos) << all;
}

TEST_F(BashCompletion, CompletesFlagNames) {
  EXPECT_EQ(complete({"version", "--f"}), "--format\n");
  EXPECT_EQ(complete({"--api-"}), "--api-key\n--api-url\n");
  EXPECT_EQ(complete({"completion", "bash", "--no"}), "--no-descriptions\n");
  EXPECT_EQ(complete({"version", "--co"}, true), "--columns\n--config\n");
}

TEST_F(BashCompletion, OffersNothingWhereNothingFits) {
  EXPECT_EQ(complete({"frobnicate", ""}), "\n");  // printf of an empty COMPREPLY
  EXPECT_EQ(complete({"version", "--config", ""}), "\n");
  EXPECT_EQ(complete({"version", "--zzz"}), "\n");
}

}  // namespace
}  // namespace tolvane::testing
