// Running one command line: find the command, parse its flags, show help or run the checks
// and the action, and report a failure with the command's usage.
#include <algorithm>
#include <ostream>

#include "cli/builtin_commands.h"
#include "cli/command.h"
#include "cli/flag_parser.h"
#include "cli/suggestions.h"
#include "cli/walk.h"
#include "platform/base/quote.h"

namespace tolvane::cli {
namespace {

// With suggestions the message ends in a line break; without them it is a single line with none.
Error unknownCommand(Command& root, const std::string& word) {
  std::string msg = "unknown command " + quote(word) + " for " + quote(root.commandPath());
  const auto suggestions = suggestionsFor(root, word);
  if (!suggestions.empty()) {
    msg += "\n\nDid you mean this?\n";
    for (const auto& s : suggestions) msg += "\t" + s + "\n";
  }
  return Error::plain(std::move(msg));
}

// Goes by changed() and not by the value, so a flag given an empty value is not missing. Names
// come from several flag sets, hence the sort before they are listed.
Status checkRequired(const Command& cmd) {
  std::vector<std::string> missing;
  auto collect = [&](const FlagSet& set) {
    for (const auto& f : set.all()) {
      if (f->required() && !f->changed()) missing.push_back(f->name());
    }
  };
  collect(cmd.flags());
  // Starts at the command itself and climbs to the root, as persistent flags of every ancestor
  // apply here too.
  for (const Command* c = &cmd; c; c = c->parent()) collect(c->persistentFlags());
  if (missing.empty()) return Status::success();
  std::sort(missing.begin(), missing.end());
  std::string msg = "required flag(s) ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    msg += (i ? ", \"" : "\"") + missing[i] + "\"";
  }
  return Error::plain(msg + " not set");
}

// The words parsed into the command's flags: its positional arguments.
Result<std::vector<std::string>> parse(Command& cmd, const std::vector<std::string>& words) {
  // With flag parsing off, the action receives every word untouched, "--" and "-h" included.
  if (!cmd.flagParsing()) return words;
  cmd.helpFlag();
  return parseFlags(cmd, words);
}

// What runs once the flags are parsed and the initializer has run.
Status checkThenAct(Command& cmd, const std::vector<std::string>& args) {
  // A negative exactArgs() switches the count check off.
  if (cmd.exactArgs() >= 0 && static_cast<int>(args.size()) != cmd.exactArgs()) {
    return Error::plain("accepts " + std::to_string(cmd.exactArgs()) + " arg(s), received " +
                        std::to_string(args.size()));
  }
  if (Status st = checkRequired(cmd); !st) return st;
  return cmd.action()(cmd, args);
}

}  // namespace

// Built-in commands are added before the walk so that it can find them. Every failure is returned
// to the caller, also when it has been printed here.
Status execute(Command& root, const std::vector<std::string>& args) {
  addBuiltinCommands(root);
  Walk walk = walkCommands(root, args);
  if (walk.unknownAtRoot) {
    Error e = unknownCommand(root, walk.unknownWord);
    root.err() << "Error: " << e.msg << "\n"
               << "Run '" << root.commandPath() << " --help' for usage.\n";
    return e;
  }
  Command& cmd = *walk.command;
  // Prints a failure and hands the status back unchanged; a success passes through silently, so
  // any result can be wrapped in it.
  const auto report = [&cmd](Status st) {
    if (!st) cmd.err() << "Error: " << st.error().msg << "\n" << cmd.usageText() << "\n";
    return st;
  };
  auto positional = parse(cmd, walk.rest);
  if (!positional) return report(positional.error());
  // Help ends the run before the initializer, so it works even where initializing would fail.
  if (cmd.helpRequested() || !cmd.hasAction()) {
    cmd.out() << cmd.helpText();
    return Status::success();
  }
  if (const auto& init = cmd.root().initializer()) {
    // Returned without report(), so printing this error is left to the caller.
    if (Status st = init(cmd); !st) return st;
  }
  return report(checkThenAct(cmd, positional.value()));
}

}  // namespace tolvane::cli
