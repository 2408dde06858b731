#include "shell/update/self_update.h"

#include <string_view>

#include "platform/base/quote.h"
#include "platform/base/text.h"
#include "platform/http/client_headers.h"
#include "shell/update/download_check.h"
#include "shell/update/manifest.h"
#include "shell/update/program_format.h"

namespace tolvane::shell {
namespace {

bool isHttpsUrl(std::string_view url) {
  return startsWithIgnoringAsciiCase(url, "https:");
}

Result<http::Response> get(http::Doer& doer, const std::string& url) {
  http::Request request{"GET", url, {}, std::nullopt};
  http::addClientHeaders(request.headers);
  return doer.Do(request);
}

// Everything known about the download before it may replace the program: not empty, as
// long as the server said, the listed checksum, and a whole program for this platform.
Status checkReceived(const http::Response& download, const LatestRelease& release,
                     const std::string& platform) {
  const std::string& bytes = download.body;
  // An encoded download's length is its size on the wire, which the client has checked.
  if (download.headers.has("Content-Length") && !download.headers.has("Content-Encoding")) {
    if (Status st = checkLength(bytes.size(), download.headers.get("Content-Length")); !st) {
      return st;
    }
  }
  if (Status st = checkDownload(bytes, release.checksums, platform); !st) return st;
  return checkProgramFormat(bytes, platform);
}

}  // namespace

std::unique_ptr<http::Doer> newReleaseDoer(const ReleaseLimits& limits) {
  return http::newDoer({.timeout = {},
                        .connectTimeout = limits.connect,
                        .idleTimeout = limits.idle,
                        .httpsOnly = true,
                        .maxBodyBytes = limits.maxBytes});
}

Status runUpdate(const UpdateSettings& settings, UpdateServices& services) {
  auto answer = get(services.doer, settings.baseUrl + "/cli/releases/latest.json");
  if (!answer) return answer.error().wrapped("failed to check for updates: ");

  // Read whatever the status: a release server may answer 404 with a JSON body.
  auto release = parseManifest(answer->body);
  if (!release) return release.error().wrapped("failed to parse release manifest: ");

  if (release->version == settings.version) {
    services.out << "Already up to date: " << settings.version << "\n";
    return Status::success();
  }

  const std::string* assetUrl = nullptr;
  if (release->assets) {
    if (auto it = release->assets->find(settings.platform); it != release->assets->end()) {
      assetUrl = &it->second;
    }
  }
  if (assetUrl == nullptr) {
    return Error::plain("no release available for platform " + settings.platform);
  }

  // The version comes from the server: no escape sequence of it reaches the terminal.
  const std::string shownVersion = visible(release->version);
  services.out << "Updating " << settings.version << " \u2192 " << shownVersion << "...\n";
  services.out.flush();

  if (!isHttpsUrl(*assetUrl)) {
    return Error::plain("failed to download update: asset URL " + quote(*assetUrl) +
                        " is not an https URL");
  }
  // Held until the new program is in place: two updates never touch the folder at once.
  auto target = services.programPath();
  if (!target) return target.error().wrapped("failed to apply update: ");
  auto lock = lockProgramFolder(*target, services.files);
  if (!lock) return lock.error().wrapped("failed to apply update: ");

  auto download = get(services.doer, *assetUrl);
  if (!download) return download.error().wrapped("failed to download update: ");
  if (download->status != 200) {
    return Error::plain("download failed with status " + download->statusText);
  }

  if (Status st = checkReceived(*download, *release, settings.platform); !st) {
    return st.error().wrapped("failed to apply update: ");
  }
  if (Status st = replaceProgram(*target, download->body, services.files); !st) {
    return st.error().wrapped("failed to apply update: ");
  }

  services.out << "Updated to " << shownVersion << " \u2014 restart to use the new version.\n";
  return Status::success();
}

}  // namespace tolvane::shell
