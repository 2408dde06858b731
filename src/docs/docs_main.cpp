// Build-time program: writes the manual pages and the shell completion files of the real
// command tree into a folder, for `cmake --install` and the package.
//   tolvane-docs <folder>   writes <folder>/man1/*.1 and <folder>/completions/{bash,zsh,fish}
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/builtin_commands.h"
#include "cli/completion.h"
#include "docs/man_page.h"
#include "shell/root/root.h"
#include "shell/version/version.h"

namespace {

bool write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::cerr << "tolvane-docs: cannot write " << path.string() << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tolvane-docs <folder>\n";
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder(argv[1]);
  std::error_code ec;
  // Pages of commands that no longer exist must not linger in the folder.
  fs::remove_all(folder / "man1", ec);
  fs::create_directories(folder / "man1", ec);
  fs::create_directories(folder / "completions", ec);
  if (ec) {
    std::cerr << "tolvane-docs: " << ec.message() << "\n";
    return 1;
  }
  tolvane::shell::RunContext run(std::cout, std::cerr);
  auto root = tolvane::shell::newRootCommand(run);
  tolvane::cli::addBuiltinCommands(*root);
  bool ok = true;
  for (const auto& page : tolvane::docs::manPages(*root, tolvane::shell::kVersion)) {
    ok = write(folder / "man1" / (page.name + ".1"), page.text) && ok;
  }
  const std::string program(root->name());
  const fs::path completions = folder / "completions";
  ok = write(completions / "bash", tolvane::cli::bashScript(program, "__complete")) && ok;
  ok = write(completions / "zsh", tolvane::cli::zshScript(program, "__complete")) && ok;
  ok = write(completions / "fish", tolvane::cli::fishScript(program, "__complete")) && ok;
  return ok ? 0 : 1;
}
