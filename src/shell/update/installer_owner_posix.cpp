#include "shell/update/installer_owner.h"

namespace tolvane::shell {

// Only the Windows program is installed by an installer of its own.
std::optional<std::string> installerFolder() {
  return std::nullopt;
}

}  // namespace tolvane::shell
