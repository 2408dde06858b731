// Manual pages written from the command tree itself, so every command has one and no page
// can drift from the help the program prints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace tolvane::docs {

struct ManPage {
  std::string name;  // "tolvane-cli-sites-list": the command path joined by '-'
  std::string text;  // roff source for section 1
};

// One page for `root` and one for every visible command below it, parents before children.
std::vector<ManPage> manPages(cli::Command& root, std::string_view version);

}  // namespace tolvane::docs
