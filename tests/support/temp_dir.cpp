/*
 * Creates a randomly named folder under the system's temporary directory, fills it with files on
 * request and deletes it with all its contents when the object ends.
 */
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "tests/support/run_cli.h"

namespace tolvane::testing {

TempDir::TempDir() {
  const auto base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = base / ("tolvane-test-" + std::to_string(random() % 1000000000));
    std::error_code ec;
    // Returns false for a folder that already exists, so one left by another run is never taken
    // over; another number is tried instead.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
  const auto p = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(p.parent_path());
  {
    // The inner block closes the file, flushing its content, before the permissions change.
    std::ofstream f(p, std::ios::binary);
    f << content;
  }
  // Private, as a file holding a key should be; a test that wants others to read it says so.
  std::filesystem::permissions(
      p, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return p.string();
}

}  // namespace tolvane::testing
