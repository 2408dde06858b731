#include "shell/update/replace_program.h"

namespace tolvane::shell {

// A rename replaces a running program's file here, in one step.
Status installProgram(const std::string& newPath, const std::string& target, const FileOps& ops) {
  return ops.rename(newPath, target);
}

}  // namespace tolvane::shell
