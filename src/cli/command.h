// A tree of nested commands with per-command and persistent flags, generated help and the
// checks that run before an action. The parser knows nothing of what the commands do.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/flag.h"
#include "platform/base/result.h"

namespace tolvane::cli {

// A page of help that is no command: `help <name>` shows it. Topics are not listed in any
// command's help, so adding one changes no existing text.
struct HelpTopic {
  std::string name;
  std::string shortText;  // one line, for lists of topics (manual pages)
  std::string text;       // shown as it is; ends with a line break
};

class Command {
 public:
  // Takes the command and its positional arguments.
  using Action = std::function<Status(Command&, const std::vector<std::string>& args)>;
  // Runs once, after flag parsing and before the argument checks and the action. Its failure
  // ends the run before the command starts.
  using Initializer = std::function<Status(Command&)>;

  // `use` is the name line, e.g. "get <id>"; the name is its first word.
  explicit Command(std::string use, std::string shortText = {}, std::string longText = {});
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  const std::string& use() const { return use_; }
  std::string_view name() const;
  const std::string& shortText() const { return short_; }
  const std::string& longText() const { return long_; }
  void setShort(std::string text) { short_ = std::move(text); }
  void setLong(std::string text) { long_ = std::move(text); }

  bool hidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }

  bool hasAction() const { return static_cast<bool>(action_); }
  void setAction(Action action) { action_ = std::move(action); }
  const Action& action() const { return action_; }

  // Takes ownership; returns the added command.
  Command& addCommand(std::unique_ptr<Command> child);
  const std::vector<std::unique_ptr<Command>>& commands() const { return children_; }
  // Exact, case-sensitive match on the name.
  Command* findCommand(std::string_view name) const;
  Command* parent() const { return parent_; }
  Command& root();
  // Names from the root down, joined by spaces: "tolvane-cli sites list".
  std::string commandPath() const;

  // Flags of this command only.
  FlagSet& flags() { return flags_; }
  const FlagSet& flags() const { return flags_; }
  // Flags of this command that every command below it accepts too.
  FlagSet& persistentFlags() { return persistent_; }
  const FlagSet& persistentFlags() const { return persistent_; }
  // Own flags, then own persistent flags, then the persistent flags of each ancestor.
  Flag* lookupFlag(std::string_view name) const;

  // Every word after the command name reaches the action as an argument, flags included.
  void setFlagParsing(bool enabled) { flagParsing_ = enabled; }
  bool flagParsing() const { return flagParsing_; }

  // Exactly `n` positional arguments; by default any number is accepted.
  void setExactArgs(int n) { exactArgs_ = n; }
  int exactArgs() const { return exactArgs_; }

  // On the root: pages `help <name>` shows, in the order added.
  void addHelpTopic(HelpTopic topic) { topics_.push_back(std::move(topic)); }
  const std::vector<HelpTopic>& helpTopics() const { return topics_; }

  // On the root: runs before the action of whichever command runs.
  void setInitializer(Initializer init) { initializer_ = std::move(init); }
  const Initializer& initializer() const { return initializer_; }

  // Results and help go to out(), diagnostics to err(); both are the root's and default to
  // the process streams.
  void setOutput(std::ostream& out) { out_ = &out; }
  void setErrorOutput(std::ostream& err) { err_ = &err; }
  std::ostream& out();
  std::ostream& err();

  // The `-h, --help` flag every command gets; added on first use.
  Flag& helpFlag();
  bool helpRequested() const { return helpRequested_; }

  // Full help: description, then the usage text.
  std::string helpText();
  // The help without its description part, as shown after an error.
  std::string usageText();

 private:
  std::string use_;
  std::string short_;
  std::string long_;
  Action action_;
  Initializer initializer_;
  std::vector<std::unique_ptr<Command>> children_;
  std::vector<HelpTopic> topics_;
  FlagSet flags_;
  FlagSet persistent_;
  Command* parent_ = nullptr;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
  int exactArgs_ = -1;
  bool hidden_ = false;
  bool flagParsing_ = true;
  bool helpRequested_ = false;
};

// Runs one command line (the arguments after the program path) against the tree under `root`.
// Adds `help` and `completion` to the root if they are not there yet. A failure has already
// been reported on root.err() ("Error: ..." and the usage), except the initializer's, which
// is returned as it is for its owner to report; the caller decides what else to print and
// which exit status to use.
Status execute(Command& root, const std::vector<std::string>& args);

}  // namespace tolvane::cli
