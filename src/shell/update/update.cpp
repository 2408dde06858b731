#include "shell/update/update.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/http/http.h"
#include "platform/os/os.h"
#include "shell/update/installer_owner.h"
#include "shell/update/package_owner.h"
#include "shell/update/platform_key.h"
#include "shell/update/self_update.h"
#include "shell/version/version.h"

namespace tolvane::shell {

void addUpdateCommand(cli::Command& root, const RunContext& run) {
  auto cmd = std::make_unique<cli::Command>("update", "Update tolvane-cli to the latest version");
  cmd->setAction([&run](cli::Command& self, const std::vector<std::string>&) -> Status {
    if (const auto path = os::executablePath(); path.ok()) {
      // Replacing a file the package database lists would leave dpkg with a wrong record and
      // the next package upgrade would silently undo it: the package manager updates it.
      if (packageOwns("tolvane-cli", path.value())) {
        std::string msg = path.value();
        msg +=
            " belongs to the tolvane-cli package; update it with apt\n"
            "Run: sudo apt update && sudo apt install --only-upgrade tolvane-cli";
        return Error::plain(std::move(msg));
      }
      // Likewise for the Windows installer: it records the files it owns, and its next
      // version (or winget, under the package identifier scripts/windows-release.sh writes)
      // replaces them and keeps the "Apps & features" entry true.
      if (const auto folder = installerFolder();
          folder && inInstallerFolder(path.value(), *folder)) {
        std::string msg = path.value();
        msg +=
            " belongs to the tolvane-cli installer; update it with a newer installer or winget\n"
            "Run: winget upgrade --id Tolvane.tolvane-cli";
        return Error::plain(std::move(msg));
      }
    }
    const Result<std::uint64_t>& maxBytes = run.settings.maxBodyBytes;
    if (!maxBytes) return maxBytes.error();
    const auto doer = newReleaseDoer({.maxBytes = maxBytes.value()});
    UpdateServices services{*doer, realFileOps(), os::executablePath, self.out()};
    const UpdateSettings settings{std::string(kUpdateBaseURL), std::string(kVersion),
                                  platformKey()};
    return runUpdate(settings, services);
  });
  root.addCommand(std::move(cmd));
}

}  // namespace tolvane::shell
