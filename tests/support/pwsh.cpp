/*
 * Finds a PowerShell that starts, runs scripts in it, and uses its own parser to split command
 * lines into arguments. Parsing many lines costs one process: the lines go into a file as hex, the
 * embedded script writes one coded answer per line to a second file, and that file is decoded
 * here. Hex keeps line breaks, commas and non-ASCII bytes inside a value from being taken for the
 * separators of the two files.
 */
#include "tests/support/pwsh.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolvane::testing {
namespace {

// Reads each line (UTF-8 as hex, so no console encoding is involved) with the parser and
// writes, per line, "=" and the arguments as hex joined by ",", or "!" and why not.
constexpr char kParseScript[] = R"PS(
$ErrorActionPreference = 'Stop'
$lines = [System.IO.File]::ReadAllLines($args[0])
$utf8 = [System.Text.UTF8Encoding]::new($false)
$lang = 'System.Management.Automation.Language'
$answers = foreach ($hex in $lines) {
    $line = $utf8.GetString([Convert]::FromHexString($hex))
    $tokens = $null; $errors = $null
    $ast = [System.Management.Automation.Language.Parser]::ParseInput($line, [ref]$tokens, [ref]$errors)
    if ($errors.Count -gt 0) { "!parse error: " + $errors[0].Message; continue }
    $statements = $ast.EndBlock.Statements
    if ($statements.Count -ne 1 -or $statements[0] -isnot [System.Management.Automation.Language.PipelineAst] -or
        $statements[0].PipelineElements.Count -ne 1 -or
        $statements[0].PipelineElements[0] -isnot [System.Management.Automation.Language.CommandAst]) {
        "!not one command"; continue
    }
    $command = $statements[0].PipelineElements[0]
    if ($command.Redirections.Count -gt 0 -or $command.InvocationOperator -ne 'Unknown') { "!not a plain command"; continue }
    $values = @()
    $why = $null
    foreach ($e in @($command.CommandElements | Select-Object -Skip 1)) {
        if ($e -is [System.Management.Automation.Language.StringConstantExpressionAst]) {
            $values += $e.Value
        } elseif ($e -is [System.Management.Automation.Language.ExpandableStringExpressionAst] -and
                  @($e.NestedExpressions | Where-Object {
                      $_ -isnot [System.Management.Automation.Language.VariableExpressionAst] -or
                      $_.VariablePath.DriveName -ne 'env' }).Count -eq 0) {
            # Only ${env:NAME} inside: expanding it runs nothing.
            if ($e.NestedExpressions.Count -eq 0) { $values += $e.Value; continue }
            $values += $ExecutionContext.InvokeCommand.ExpandString($e.Extent.Text.Substring(1, $e.Extent.Text.Length - 2))
        } elseif ($e -is [System.Management.Automation.Language.CommandParameterAst] -and $null -eq $e.Argument) {
            $values += $e.Extent.Text  # a native program gets a parameter as typed
        } else {
            $why = "!element " + $e.GetType().Name + ": " + $e.Extent.Text
            break
        }
    }
    if ($why) { $why; continue }
    "=" + $values.Count + ";" + (($values | ForEach-Object { [Convert]::ToHexString($utf8.GetBytes($_)) }) -join ',')
}
[System.IO.File]::WriteAllLines($args[1], [string[]]@($answers), $utf8)
)PS";

}  // namespace

// Takes each byte as unsigned, so that the shift gives an index from 0 to 15 for bytes above 0x7F
// too. "é" in UTF-8 becomes "C3A9".
std::string asHex(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

// Reads two digits at a time, so "6162" gives "ab"; a single digit left at the end is ignored.
// Text that does not start with a hex digit in some pair makes std::stoi throw.
std::string fromHex(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  }
  return out;
}

// Tries each candidate by running the trivial command "1" and takes the first that exits with 0,
// so a file that exists but cannot start is passed over.
std::optional<std::string> pwshPath() {
  std::vector<std::string> candidates;
  // An empty variable counts as unset. A given one is the only candidate: if it does not start,
  // the result is nullopt and no other pwsh is tried.
  if (const char* given = std::getenv("TOLVANE_PWSH"); given && *given) {
    candidates.emplace_back(given);
  } else {
    if (const char* home = std::getenv("HOME")) {
      candidates.push_back(std::string(home) + "/.dotnet/tools/pwsh");
    }
    candidates.emplace_back("pwsh");
  }
  for (const std::string& path : candidates) {
    if (path.find('/') != std::string::npos && !std::filesystem::exists(path)) continue;
    RunOptions opts;
    opts.env["PATH"] = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // A candidate with a slash is run directly. A bare name goes through /usr/bin/env, which looks
    // it up on the PATH set above.
    const auto r = runProgram(path.find('/') != std::string::npos ? path : "/usr/bin/env",
                              path.find('/') != std::string::npos
                                  ? std::vector<std::string>{"-NoProfile", "-Command", "1"}
                                  : std::vector<std::string>{path, "-NoProfile", "-Command", "1"},
                              opts);
    if (r.status == 0) return path;
  }
  return std::nullopt;
}

RunResult runPwsh(const std::string& pwsh, const TempDir& dir, const std::string& script,
                  const std::vector<std::string>& args, RunOptions opts, bool withProfile) {
  const std::string file = dir.write("run.ps1", script);
  // A PATH set by the caller wins, while the telemetry and update settings below overwrite the
  // caller's values.
  if (opts.env.find("PATH") == opts.env.end()) {
    opts.env["PATH"] = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  }
  for (const char* quiet :
       {"DOTNET_CLI_TELEMETRY_OPTOUT", "POWERSHELL_TELEMETRY_OPTOUT", "DOTNET_NOLOGO"}) {
    opts.env[quiet] = "1";
  }
  opts.env["POWERSHELL_UPDATECHECK"] = "Off";
  std::vector<std::string> all = {"-NonInteractive", "-File", file};
  // PowerShell hands everything after the script's name to the script, so its own options must
  // come before -File; hence the insertion at the front.
  if (!withProfile) all.insert(all.begin(), "-NoProfile");
  all.insert(all.end(), args.begin(), args.end());
  if (pwsh.find('/') == std::string::npos) {
    all.insert(all.begin(), pwsh);
    return runProgram("/usr/bin/env", all, opts);
  }
  return runProgram(pwsh, all, opts);
}

// Returns one entry per answer line, in the script's order. When the process fails the vector is
// empty, so callers should compare its size with the number of lines before indexing.
std::vector<std::optional<std::vector<std::string>>> pwshArguments(
    const std::string& pwsh, const std::vector<std::string>& lines,
    const std::map<std::string, std::string>& env) {
  TempDir dir;
  std::string input;
  for (const std::string& line : lines) input += asHex(line) + "\n";
  const std::string in = dir.write("lines.hex", input);
  const std::string out = dir.path() + "/answers.txt";
  RunOptions opts;
  opts.env = env;
  opts.timeoutSeconds = 120;
  const auto r = runPwsh(pwsh, dir, kParseScript, {in, out}, opts);
  std::vector<std::optional<std::vector<std::string>>> answers;
  if (r.status != 0) return answers;
  std::ifstream file(out);
  std::string answer;
  while (std::getline(file, answer)) {
    // The script marks a refused line with "!" and the reason; the reason is dropped here.
    if (answer.empty() || answer[0] != '=') {
      answers.emplace_back(std::nullopt);
      continue;
    }
    const std::size_t semicolon = answer.find(';');
    // The count before the semicolon tells no arguments from one empty argument: "=0;" gives an
    // empty vector, "=1;" a vector holding "". "=2;6162,63" gives "ab" and "c".
    std::vector<std::string> values(std::stoul(answer.substr(1, semicolon - 1)));
    std::stringstream parts(answer.substr(semicolon + 1));
    for (std::string& value : values) {
      std::string part;
      // An empty last value, as in "=2;61,", leaves nothing to read; part then stays empty and
      // decodes to "".
      std::getline(parts, part, ',');
      value = fromHex(part);
    }
    answers.emplace_back(std::move(values));
  }
  return answers;
}

}  // namespace tolvane::testing
