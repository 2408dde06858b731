#include "shell/update/replace_program.h"

namespace tolvane::shell {

// A running program's file cannot be renamed over: it is moved aside first.
Status installProgram(const std::string& newPath, const std::string& target, const FileOps& ops) {
  return swapThroughOld(newPath, target, ops);
}

}  // namespace tolvane::shell
