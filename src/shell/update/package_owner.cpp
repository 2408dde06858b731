/*
 * Answers whether a package's file list names a program by resolving the program's path once and
 * each listed line in turn, stopping at the first match.
 */
#include "shell/update/package_owner.h"

#include <filesystem>
#include <fstream>

namespace tolvane::shell {
namespace {

std::filesystem::path resolved(std::string_view path) {
  std::error_code ec;
  auto real = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
  // When links cannot be resolved, the path is only tidied as text, so links in it stay.
  return ec ? std::filesystem::path(path).lexically_normal() : real;
}

}  // namespace

bool packageOwns(std::string_view package, std::string_view programPath,
                 std::string_view infoFolder) {
  std::ifstream list(std::filesystem::path(infoFolder) / (std::string(package) + ".list"));
  if (!list) return false;
  const auto program = resolved(programPath);
  std::string line;
  while (std::getline(list, line)) {
    if (!line.empty() && resolved(line) == program) return true;
  }
  return false;
}

}  // namespace tolvane::shell
