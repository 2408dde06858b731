/*
 * Adds the help, completion and hidden query commands to a root command. The completion scripts
 * are generated with the name of one of the two query commands, and that command later answers
 * with candidates for the words it is given. The actions hold `root` by reference and walk its
 * tree when they run, so commands added afterwards are seen too, and `root` must stay alive and in
 * place.
 */
#include "cli/builtin_commands.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string_view>

#include "cli/completion.h"
#include "cli/walk.h"
#include "platform/base/quote.h"

namespace tolvane::cli {
namespace {

// Back-quoted like a raw string literal when that is unambiguous, otherwise double-quoted.
std::string topicWord(const std::string& word) {
  for (char c : word) {
    // The cast matters where char is signed: bytes of a UTF-8 letter would be negative there and
    // pass for control characters.
    if (c == '`' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return quote(word);
  }
  return "`" + word + "`";
}

std::unique_ptr<Command> helpCommand(Command& root) {
  const std::string program(root.name());
  auto cmd = std::make_unique<Command>(
      "help [command]", "Help about any command",
      "Help provides help for any command in the application.\nSimply type " + program +
          " help [path to command] for full details.");
  cmd->setAction([&root](Command& self, const std::vector<std::string>& args) -> Status {
    // The arguments are taken as a path of commands first. Only when a single word matches nothing
    // under the root are the help topics searched, so a command wins over a topic of the same
    // name.
    const Walk walk = walkCommands(root, args);
    if (walk.unknownAtRoot && args.size() == 1) {
      for (const HelpTopic& topic : root.helpTopics()) {
        if (topic.name != args[0]) continue;
        self.out() << topic.text;
        return Status::success();
      }
    }
    if (walk.unknownAtRoot) {
      std::string topics;
      // Words are joined by single spaces, each quoted, so two arguments a and b show as [`a`
      // `b`].
      for (const auto& a : args) topics += (topics.empty() ? "" : " ") + topicWord(a);
      self.err() << "Unknown help topic [" << topics << "]\n" << root.usageText();
      // The message and the usage go to the error stream, but the action still returns success.
      return Status::success();
    }
    self.out() << walk.command->helpText();
    return Status::success();
  });
  return cmd;
}

using ScriptFn = std::function<std::string(std::string_view, std::string_view)>;

// Builds one shell's sub-command. `script` receives the program name and the query command's name
// and returns the whole script, so the shells differ only in that function and in the loading
// hint.
std::unique_ptr<Command> scriptCommand(Command& root, const char* shell, std::string loadHint,
                                       ScriptFn script) {
  auto cmd = std::make_unique<Command>(
      shell, std::string("Generate the autocompletion script for ") + shell,
      std::string("Generate the autocompletion script for ") + shell + ".\n\n" +
          std::move(loadHint));
  // The flag is registered through a raw pointer, while the action's copy of the shared_ptr keeps
  // the bool alive after this function returns.
  auto noDescriptions = std::make_shared<bool>(false);
  cmd->flags().addBool("no-descriptions", noDescriptions.get(), false,
                       "disable completion descriptions");
  cmd->setAction(
      [&root, script, noDescriptions](Command& self, const std::vector<std::string>&) -> Status {
        // Read when the action runs, after flags are parsed. Both names must match the commands
        // registered in addBuiltinCommands, or the script would query a command that does not
        // exist.
        const char* query = *noDescriptions ? "__completeNoDesc" : "__complete";
        self.out() << script(root.name(), query);
        return Status::success();
      });
  return cmd;
}

std::unique_ptr<Command> completionCommand(Command& root, const std::string& ownFileName) {
  const std::string program(root.name());
  auto cmd = std::make_unique<Command>(
      "completion", "Generate the autocompletion script for the specified shell",
      "Generate the autocompletion script for " + program +
          " for the specified shell.\nSee each sub-command's help for how to load the script.");
  cmd->addCommand(scriptCommand(
      root, "bash",
      "To load completions in the current shell:\n\n  source <(" + program + " completion bash)\n",
      bashScript));
  cmd->addCommand(scriptCommand(
      root, "zsh",
      "To load completions in the current shell:\n\n  source <(" + program + " completion zsh)\n",
      zshScript));
  cmd->addCommand(scriptCommand(
      root, "fish",
      "To load completions in the current shell:\n\n  " + program + " completion fish | source\n",
      fishScript));
  cmd->addCommand(scriptCommand(root, "powershell",
                                "To load completions in the current session:\n\n  " + program +
                                    " completion powershell | Out-String | Invoke-Expression\n",
                                [ownFileName](std::string_view program, std::string_view query) {
                                  return powershellScript(program, query, ownFileName);
                                }));
  return cmd;
}

std::unique_ptr<Command> queryCommand(Command& root, const char* name, bool withDescriptions,
                                      ValueCompleter values) {
  auto cmd = std::make_unique<Command>(std::string(name) + " [words]",
                                       "Answer a completion script's query for the given words");
  cmd->setHidden(true);
  // The words belong to the command line being completed. With parsing on, something like "--sort"
  // would be read as a flag of this command instead of reaching the action.
  cmd->setFlagParsing(false);
  cmd->setAction([&root, withDescriptions, values = std::move(values)](
                     Command& self, const std::vector<std::string>& words) -> Status {
    const char* shell = std::getenv(kWordSyntaxVariable);
    // getenv returns null for an unset variable, and a string_view must not be built from null.
    // Unset and unrecognized names both end at kAsMeant.
    const std::string_view named = shell ? shell : "";
    const WordSyntax syntax = named == "bash"         ? WordSyntax::kBash
                              : named == "powershell" ? WordSyntax::kPowerShell
                                                      : WordSyntax::kAsMeant;
    self.out() << completionAnswer(root, words, withDescriptions, values, syntax);
    return Status::success();
  });
  return cmd;
}

}  // namespace

// Each name is looked up first, so a command the root already has is kept and a second call adds
// nothing. `values` is copied into both query commands, which differ only in whether descriptions
// are included.
void addBuiltinCommands(Command& root, ValueCompleter values, std::string ownFileName) {
  if (!root.findCommand("help")) root.addCommand(helpCommand(root));
  if (!root.findCommand("completion")) root.addCommand(completionCommand(root, ownFileName));
  if (!root.findCommand("__complete")) {
    root.addCommand(queryCommand(root, "__complete", true, values));
  }
  if (!root.findCommand("__completeNoDesc")) {
    root.addCommand(queryCommand(root, "__completeNoDesc", false, values));
  }
}

}  // namespace tolvane::cli
