// A small command tree for the parser's tests: a root with persistent flags, a group with a
// listing, a one-argument command and a command with required flags.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"

namespace tolvane::cli::testing {

// The flags are given the addresses of members and the callbacks capture `this`, so a tree must
// stay where it was built: do not move it. The streams are declared before `root` and therefore
// outlive it.
struct TestTree {
  std::ostringstream out;
  std::ostringstream err;
  std::unique_ptr<Command> root = std::make_unique<Command>("app", "Test app", "An app for tests.");
  // Borrowed pointers into the tree, which `root` owns; they are good only while it lives.
  Command* group = nullptr;
  Command* list = nullptr;
  Command* get = nullptr;
  Command* create = nullptr;

  std::string format, config;
  std::int32_t page = 0;
  float ratio = 0;
  bool active = false;
  std::vector<std::string> filters;
  std::string sort, name, siteId;

  // What ran, in order: "init", then "<command name> <args...>".
  std::vector<std::string> events;
  // Returned by every recorded action, not just that of `list`. It is read when the action runs,
  // so a test can set it after building the tree.
  Status listResult;
  Status initResult;

  TestTree() {
    root->setOutput(out);
    root->setErrorOutput(err);
    root->setInitializer([this](Command&) {
      // Recorded before the result is returned, so a failing initializer still leaves its event.
      events.push_back("init");
      return initResult;
    });
    // Persistent flags on the root are what the commands below show as Global Flags.
    root->persistentFlags().addString("format", &format, "json", "Output format");
    root->persistentFlags().addString("config", &config, "", "config file");

    // The group gets no action, so its usage offers only subcommands.
    group = &root->addCommand(std::make_unique<Command>("sites", "Manage sites"));
    list = &group->addCommand(std::make_unique<Command>("list", "List sites"));
    list->flags().addInt32("page", &page, 0, "Page number");
    list->flags().addFloat32("ratio", &ratio, 0, "Ratio");
    list->flags().addBool("active", &active, false, "Only active");
    list->flags().addStringArray("filter", &filters, {}, "Raw filter");
    list->flags().addString("sort", &sort, "", "Sort as `<field> asc` or `<field> desc`");
    list->setAction(record());

    // The use text carries the argument for the usage line, while the command is listed as plain
    // "get".
    get = &group->addCommand(std::make_unique<Command>("get <id>", "Get a site"));
    get->setExactArgs(1);
    get->setAction(record());

    create = &group->addCommand(std::make_unique<Command>("create", "Create a site"));
    create->flags().addString("site-id", &siteId, "", "site id (required)").markRequired();
    create->flags().addString("name", &name, "", "name").markRequired();
    create->setAction(record());
  }

  // Makes an action that logs its call and returns `listResult`. For `get` with the argument "7"
  // the event is "get 7"; without arguments it is the bare name.
  Command::Action record() {
    return [this](Command& cmd, const std::vector<std::string>& args) {
      std::string e(cmd.name());
      for (const auto& a : args) e += " " + a;
      events.push_back(e);
      return listResult;
    };
  }

  Status run(const std::vector<std::string>& args) { return execute(*root, args); }
};

}  // namespace tolvane::cli::testing
