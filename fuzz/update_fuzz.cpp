// The release manifest reader and the update's decisions on whatever a release server
// sends. Input: the manifest answer, a NUL byte, then the downloaded bytes.
// Oracles: no crash; an up-to-date manifest downloads nothing; a program is installed only
// when the download passed every check; no control character of the server's text reaches
// the output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/quote.h"
#include "shell/update/download_check.h"
#include "shell/update/manifest.h"
#include "shell/update/program_format.h"
#include "shell/update/self_update.h"

using namespace tolvane;
using namespace tolvane::shell;

namespace {

constexpr std::string_view kBase = "https://releases.example";

// Answers by call order, not by URL: the first request gets the manifest and each later one the
// download, always with status 200. The recorded URLs let the checks below count the requests.
class Doer : public http::Doer {
 public:
  Doer(std::string manifest, std::string download)
      : manifest_(std::move(manifest)), download_(std::move(download)) {}
  Result<http::Response> Do(const http::Request& request) override {
    // Recorded before the size is tested, so a size of 1 means this is the first request.
    urls.push_back(request.url);
    if (urls.size() == 1) return http::Response{200, "200 OK", {}, manifest_};
    return http::Response{200, "200 OK", {}, download_};
  }
  std::vector<std::string> urls;

 private:
  std::string manifest_;
  std::string download_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  // Without a NUL, nul is npos and substr takes the whole input as the manifest, leaving the
  // download empty. With one, "ab", NUL, "cd" gives manifest "ab" and download "cd".
  const std::string manifest(input.substr(0, nul));
  const std::string download(nul == std::string_view::npos ? "" : input.substr(nul + 1));

  // The update below runs for linux/amd64 only, so the other platforms' checks get the bytes here.
  // Verdicts are dropped because only a crash matters.
  for (const char* platform : {"linux/amd64", "linux/386", "windows/amd64", "darwin/arm64"}) {
    (void)checkProgramFormat(download, platform);
  }
  // Parsed here apart from runUpdate, to give the checks below their own view of what the manifest
  // says.
  const auto release = parseManifest(manifest);
  if (!release.ok() && release.error().msg.empty()) std::abort();

  std::vector<std::string> installed;
  // Each operation reports success without touching the disk, so no failure of the update can come
  // from these stubs. The lambdas are matched to the members by position, so their order must
  // follow FileOps.
  FileOps files{
      [](const std::string&) -> Result<files::FolderLock> { return files::FolderLock(); },
      [](const std::string&) -> Result<std::vector<std::string>> {
        return std::vector<std::string>{".tolvane-cli.new.Ab12Cd", ".tolvane-cli.old"};
      },
      [&](const std::string& prefix, std::string_view bytes) -> Result<std::string> {
        // Keeps its own copy of the bytes, which are compared with the download after the update
        // has returned.
        installed.emplace_back(bytes);
        return prefix + "Ab12Cd";
      },
      [](const std::string&, const std::string&) { return Status::success(); },
      [](const std::string&) { return Status::success(); },
      [](const std::string&) {},
      [](const std::string&) {},
  };
  Doer doer(manifest, download);
  std::ostringstream out;
  UpdateServices services{
      doer, files, []() -> Result<std::string> { return std::string("/opt/tolvane-cli"); }, out};
  const Status st = runUpdate({std::string(kBase), "1.21.0", "linux/amd64"}, services);

  // The version must be the same text as the one passed to runUpdate above.
  const bool upToDate = release.ok() && release->version == "1.21.0";
  if (upToDate && (!st.ok() || doer.urls.size() != 1 || !installed.empty())) std::abort();
  // A manifest that cannot be read must end the update with an error after that single request.
  if (!release.ok() && (st.ok() || doer.urls.size() != 1)) std::abort();
  // Checked in one direction only: an install demands success and passing checks, while a refused
  // download demands nothing here. By the checksum line release holds a value, since a failed
  // parse with st ok aborted above and a failed st aborts first in this block.
  if (!installed.empty()) {
    if (!st.ok() || installed.size() != 1 || installed[0] != download) std::abort();
    if (!checkProgramFormat(download, "linux/amd64").ok()) std::abort();
    if (!checkDownload(download, release->checksums, "linux/amd64").ok()) std::abort();
  }
  // Output that visible() returns unchanged held nothing it had to make visible.
  if (visible(out.str()) != out.str()) std::abort();
  return 0;
}
