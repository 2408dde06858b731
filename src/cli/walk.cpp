#include "cli/walk.h"

#include <string_view>

namespace tolvane::cli {
namespace {

// Whether a flag word consumes the next word as its value. Unknown flags are taken to stand
// alone, so a mistyped flag cannot swallow the command name after it.
bool takesNextWord(const Command& cmd, std::string_view word) {
  if (word.substr(0, 2) == "--") {
    const std::string_view name = word.substr(2);
    if (name.find('=') != std::string_view::npos) return false;
    const Flag* f = cmd.lookupFlag(name);
    return f && f->kind() != FlagKind::Bool;
  }
  const std::string_view cluster = word.substr(1);
  for (std::size_t i = 0; i < cluster.size(); ++i) {
    const Flag* f = lookupShorthand(cmd, cluster[i]);
    if (!f || f->kind() == FlagKind::Bool) continue;
    // A value flag takes the rest of the cluster, or the next word when it is last.
    return i + 1 == cluster.size();
  }
  return false;
}

}  // namespace

Flag* lookupShorthand(const Command& cmd, char letter) {
  if (Flag* f = cmd.flags().lookupShorthand(letter)) return f;
  for (const Command* c = &cmd; c; c = c->parent()) {
    if (Flag* f = c->persistentFlags().lookupShorthand(letter)) return f;
  }
  return nullptr;
}

Walk walkCommands(Command& start, const std::vector<std::string>& args) {
  Walk w;
  w.command = &start;
  w.rest.reserve(args.size());
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") break;
    if (word.size() > 1 && word[0] == '-') {
      w.rest.push_back(word);
      if (takesNextWord(*w.command, word) && i + 1 < args.size()) w.rest.push_back(args[++i]);
      continue;
    }
    Command* next = w.command->findCommand(word);
    if (!next) {
      if (!w.command->parent()) {
        w.unknownAtRoot = true;
        w.unknownWord = word;
      }
      break;
    }
    w.command = next;
  }
  w.rest.insert(w.rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return w;
}

}  // namespace tolvane::cli
