#include "cli/completion.h"

#include <algorithm>

#include "cli/walk.h"

namespace tolvane::cli {
namespace {

struct Candidate {
  std::string value;
  std::string description;
};

// The first line of a help text, back quotes removed.
std::string describe(std::string_view help) {
  std::string out;
  for (char c : help.substr(0, help.find('\n'))) {
    if (c != '`') out += c;
  }
  return out;
}

// Whether the word before the cursor is a flag still waiting for its value.
bool awaitsValue(const Command& cmd, std::string_view word) {
  if (word.size() < 2 || word[0] != '-' || word.find('=') != std::string_view::npos) return false;
  const Flag* f =
      word[1] == '-' ? cmd.lookupFlag(word.substr(2)) : lookupShorthand(cmd, word.back());
  return f && f->kind() != FlagKind::Bool;
}

std::vector<Candidate> flagCandidates(Command& cmd, std::string_view prefix) {
  cmd.helpFlag();
  std::vector<const Flag*> flags;
  auto collect = [&](const FlagSet& set) {
    for (const auto& f : set.all()) {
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

}  // namespace

std::string completionAnswer(Command& root, const std::vector<std::string>& words,
                             bool withDescriptions) {
  const std::string current = words.empty() ? std::string() : words.back();
  const std::vector<std::string> before =
      words.empty() ? words : std::vector<std::string>(words.begin(), words.end() - 1);
  const Walk walk = walkCommands(root, before);
  Command& cmd = *walk.command;

  std::vector<Candidate> candidates;
  int directive = kDirectiveNoFiles;
  const bool afterDoubleDash = std::find(before.begin(), before.end(), "--") != before.end();
  if (walk.unknownAtRoot) {
    // Nothing sensible follows an unknown command.
  } else if (!before.empty() && awaitsValue(cmd, before.back())) {
    directive = kDirectiveDefault;  // a flag value: leave it to the shell (file names, say)
  } else if (!current.empty() && current[0] == '-' && !afterDoubleDash) {
    if (current.find('=') == std::string::npos)
      candidates = flagCandidates(cmd, current);
    else
      directive = kDirectiveDefault;
  } else {
    candidates = commandCandidates(cmd, current);
  }

  std::string out;
  for (const auto& c : candidates) {
    out += c.value;
    if (withDescriptions && !c.description.empty()) out += "\t" + c.description;
    out += '\n';
  }
  return out + ":" + std::to_string(directive) + "\n";
}

}  // namespace tolvane::cli
