#include "cli/completion.h"

#include <algorithm>
#include <map>

#include "cli/walk.h"
#include "platform/base/quote.h"
#include "platform/shell_words/bash_words.h"
#include "platform/shell_words/powershell_words.h"

namespace tolvane::cli {
namespace {

using shell_words::BashWord;
using shell_words::PowerShellWord;
using shell_words::readBashWord;
using shell_words::readPowerShellWord;

// The first line of a help text, back quotes removed.
std::string describe(std::string_view help) {
  std::string out;
  for (char c : help.substr(0, help.find('\n'))) {
    if (c != '`') out += c;
  }
  return out;
}

// The flag a word names when that flag still waits for its value in the next word.
const Flag* awaitsValue(const Command& cmd, std::string_view word) {
  if (word.size() < 2 || word[0] != '-' || word.find('=') != std::string_view::npos) {
    return nullptr;
  }
  // In a group of short flags only the last letter can wait for the next word, so "-ab" looks up
  // b.
  const Flag* f =
      word[1] == '-' ? cmd.lookupFlag(word.substr(2)) : lookupShorthand(cmd, word.back());
  // A boolean flag never takes the next word; that word is a command or an argument.
  return f && f->kind() != FlagKind::Bool ? f : nullptr;
}

struct LineFlags {
  std::map<std::string, std::string, std::less<>> given;
  std::size_t arguments = 0;  // positional words
};

// The flags and positional arguments among the words after the command names.
LineFlags readLine(const Command& cmd, const std::vector<std::string>& rest) {
  LineFlags line;
  bool onlyArguments = false;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& w = rest[i];
    // An empty word and a lone "-" are too short to be flags and count as arguments.
    if (onlyArguments || w.size() < 2 || w[0] != '-') {
      ++line.arguments;
    } else if (w == "--") {
      onlyArguments = true;
    } else if (const auto eq = w.find('='); w[1] == '-' && eq != std::string::npos) {
      // For "--sort=x" eq is 6, so the name is the 4 characters from position 2 and the value is
      // "x". Assigning through the map lets a repeated flag keep its last value.
      line.given[w.substr(2, eq - 2)] = w.substr(eq + 1);
    } else if (const Flag* f = awaitsValue(cmd, w)) {
      // Stepping over the value keeps it from being counted as an argument. A flag that is the
      // last word has no value yet and is left out: it is the one being completed.
      if (i + 1 < rest.size()) line.given[f->name()] = rest[++i];
    } else if (w[1] == '-') {
      line.given[w.substr(2)] = "true";
    }
  }
  return line;
}

std::vector<Candidate> matching(std::vector<Candidate> all, std::string_view prefix,
                                std::string_view lead) {
  std::vector<Candidate> out;
  for (auto& c : all) {
    // A value shorter than the prefix compares unequal and is skipped; an empty prefix keeps all
    // values.
    if (c.value.compare(0, prefix.size(), prefix) != 0) continue;
    c.value.insert(0, lead);
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<Candidate> flagCandidates(Command& cmd, std::string_view prefix) {
  // The help flag is created on first use, so it has to be requested here or `--help` could be
  // missing from the list.
  cmd.helpFlag();
  std::vector<const Flag*> flags;
  auto collect = [&](const FlagSet& set) {
    for (const auto& f : set.all()) {
      // Keeps a flag only if its name leads back to this very flag. One hidden by a nearer flag of
      // the same name is dropped, so no name is offered twice.
      if (cmd.lookupFlag(f->name()) == f.get()) flags.push_back(f.get());
    }
  };
  collect(cmd.flags());
  for (const Command* c = &cmd; c; c = c->parent()) collect(c->persistentFlags());
  std::sort(flags.begin(), flags.end(),
            [](const Flag* a, const Flag* b) { return a->name() < b->name(); });
  std::vector<Candidate> out;
  for (const Flag* f : flags) {
    std::string value = "--" + f->name();
    if (value.compare(0, prefix.size(), prefix) == 0) {
      out.push_back({std::move(value), describe(f->help())});
    }
  }
  return out;
}

std::vector<Candidate> commandCandidates(const Command& cmd, std::string_view prefix) {
  std::vector<Candidate> out;
  for (const auto& c : cmd.commands()) {
    if (c->hidden() || c->name().substr(0, prefix.size()) != prefix) continue;
    out.push_back({std::string(c->name()), describe(c->shortText())});
  }
  std::sort(out.begin(), out.end(),
            [](const Candidate& a, const Candidate& b) { return a.value < b.value; });
  return out;
}

// A description on one line of the answer, its control characters shown as escapes.
std::string shownDescription(std::string_view s) {
  std::string out = visible(s, false);
  // U+2028 and U+2029 are the bytes e2 80 a8 and e2 80 a9. Other characters starting with e2 80
  // are stepped over whole; if the text ends within one, the next find starts past the end and
  // returns npos.
  for (auto at = out.find("\xe2\x80"); at != std::string::npos; at = out.find("\xe2\x80", at)) {
    const char last = at + 2 < out.size() ? out[at + 2] : 0;
    if (last == '\xa8' || last == '\xa9') {
      out.replace(at, 3, last == '\xa8' ? "\\u2028" : "\\u2029");
    } else {
      at += 3;
    }
  }
  return out;
}

// The line as typed: the word being completed, read by the shell's rules, and the words
// before it.
struct TypedLine {
  BashWord bash;
  PowerShellWord powerShell;
  std::string current;
  std::vector<std::string> before;
};

TypedLine readTypedLine(const std::vector<std::string>& words, WordSyntax syntax) {
  TypedLine typed;
  if (syntax == WordSyntax::kBash && !words.empty()) typed.bash = readBashWord(words.back());
  if (syntax == WordSyntax::kPowerShell && !words.empty()) {
    typed.powerShell = readPowerShellWord(words.back());
  }
  typed.current = words.empty()                       ? std::string()
                  : syntax == WordSyntax::kBash       ? typed.bash.text
                  : syntax == WordSyntax::kPowerShell ? typed.powerShell.text
                                                      : words.back();
  typed.before = words.empty() ? words : std::vector<std::string>(words.begin(), words.end() - 1);
  if (syntax == WordSyntax::kPowerShell) {
    for (std::string& word : typed.before) word = readPowerShellWord(word).text;
  }
  return typed;
}

// What may stand in the current word, and what the shell should do besides.
struct Completions {
  std::vector<Candidate> candidates;
  int directive = kDirectiveNoFiles;
};

Completions completionsFor(Command& root, const TypedLine& typed, const ValueCompleter& values) {
  const std::vector<std::string>& before = typed.before;
  const std::string& current = typed.current;
  const Walk walk = walkCommands(root, before);
  Command& cmd = *walk.command;
  const LineFlags line = readLine(cmd, walk.rest);

  Completions out;
  // Asks for the values of a flag or an argument; `lead` goes back in front of each.
  auto valuesOf = [&](const Flag* flag, std::string_view prefix, std::string_view lead) {
    if (!values && !flag) return;  // arguments: nothing known, and no file names either
    std::optional<std::vector<Candidate>> all;
    if (values) all = values(ValueQuery{cmd, flag, line.arguments, line.given});
    if (all) {
      out.candidates = matching(std::move(*all), prefix, lead);
    } else {
      out.directive = kDirectiveDefault;  // leave it to the shell (file names, say)
    }
  };
  const bool afterDoubleDash = std::find(before.begin(), before.end(), "--") != before.end();
  const Flag* pending =
      before.empty() || afterDoubleDash ? nullptr : awaitsValue(cmd, before.back());
  if (walk.unknownAtRoot) {
    // Nothing sensible follows an unknown command.
  } else if (pending) {
    valuesOf(pending, current, "");
  } else if (!current.empty() && current[0] == '-' && !afterDoubleDash) {
    const auto eq = current.find('=');
    if (eq == std::string::npos) {
      out.candidates = flagCandidates(cmd, current);
    } else if (const Flag* f = current.size() > 2 && current[1] == '-'
                                   ? cmd.lookupFlag(std::string_view(current).substr(2, eq - 2))
                                   : nullptr;
               f && f->kind() != FlagKind::Bool) {
      valuesOf(f, std::string_view(current).substr(eq + 1), current.substr(0, eq + 1));
    } else {
      out.directive = kDirectiveDefault;
    }
  } else if (cmd.commands().empty()) {
    valuesOf(nullptr, current, "");
  } else {
    out.candidates = commandCandidates(cmd, current);
  }
  return out;
}

// One line a candidate, written for the shell's line, then the directive.
std::string answerLines(const Completions& found, const TypedLine& typed, bool withDescriptions,
                        WordSyntax syntax) {
  std::string out;
  for (const auto& c : found.candidates) {
    if (holdsControl(c.value)) continue;  // it would reach the shell's line as it is
    if (syntax == WordSyntax::kBash) {
      const auto written = shell_words::bashWritten(c.value, typed.bash.openQuote);
      if (!written) continue;
      out += *written;
    } else if (syntax == WordSyntax::kPowerShell) {
      out += shell_words::powerShellWritten(c.value, typed.powerShell.openQuote);
    } else {
      out += c.value;
    }
    if (withDescriptions && !c.description.empty()) out += "\t" + shownDescription(c.description);
    out += '\n';
  }
  return out + ":" + std::to_string(found.directive) + "\n";
}

}  // namespace

std::string completionAnswer(Command& root, const std::vector<std::string>& words,
                             bool withDescriptions, const ValueCompleter& values,
                             WordSyntax syntax) {
  const TypedLine typed = readTypedLine(words, syntax);
  return answerLines(completionsFor(root, typed, values), typed, withDescriptions, syntax);
}

}  // namespace tolvane::cli
