// Completion queries from the shell scripts and the scripts themselves.
//
// A query is the program run as `__complete <words...>` (or `__completeNoDesc`), where the
// words are those typed after the program name and the last one is the word under the cursor,
// possibly empty. A candidate holding a control character (C0, DEL, C1, U+2028, U+2029) is
// left out; a description shows them as escapes. The answer is one candidate per line, optionally
// followed by a tab and a description, then a last line ":<directive>":
//   0  nothing special: when no candidate fits, the shell may complete file names;
//   4  offer only the candidates given, never file names.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace tolvane::cli {

inline constexpr int kDirectiveDefault = 0;
inline constexpr int kDirectiveNoFiles = 4;

struct Candidate {
  std::string value;
  std::string description;
};

// The word under the cursor is a value: of `flag`, or the positional argument `argIndex`.
struct ValueQuery {
  Command& command;
  const Flag* flag = nullptr;  // nullptr: a positional argument
  std::size_t argIndex = 0;
  // Every flag given before the cursor, by name, with its last value ("true" for a boolean).
  const std::map<std::string, std::string, std::less<>>& given;
};

// The candidates for a value (the answer keeps those starting with what is typed), or
// nullopt to leave the word to the shell's file name completion.
using ValueCompleter = std::function<std::optional<std::vector<Candidate>>(const ValueQuery&)>;

// How the words reach the query. kAsMeant: as the shell means them (zsh, fish). kBash: the
// last word as typed in bash, quotes and escapes included; each candidate is then written
// for the quote that word left open (bash_words.h), and left out where it cannot be.
// kPowerShell: every word as typed in PowerShell; each is read as PowerShell reads it and
// each candidate is written as a whole word quoted where needed (powershell_words.h).
enum class WordSyntax { kAsMeant, kBash, kPowerShell };

// The environment variable through which a script names its WordSyntax ("bash",
// "powershell"); unset or anything else means kAsMeant.
inline constexpr const char* kWordSyntaxVariable = "TOLVANE_COMPLETE_SHELL";

std::string completionAnswer(Command& root, const std::vector<std::string>& words,
                             bool withDescriptions, const ValueCompleter& values = {},
                             WordSyntax syntax = WordSyntax::kAsMeant);

// Scripts that register completion for `program` in each shell. Each asks the program itself
// through `queryCommand` ("__complete" or "__completeNoDesc").
std::string bashScript(std::string_view program, std::string_view queryCommand);
std::string zshScript(std::string_view program, std::string_view queryCommand);
std::string fishScript(std::string_view program, std::string_view queryCommand);
// The PowerShell script registers `program` and `program`.exe, and `ownFileName` (the
// running program's file name, when it differs) with and without ".exe".
std::string powershellScript(std::string_view program, std::string_view queryCommand,
                             std::string_view ownFileName = {});

}  // namespace tolvane::cli
