/*
 * Finds a configuration file in a folder and reads one into entries. searchConfigFile only picks a
 * path, while readConfigFile takes the format from its caller, checks it, loads the text and hands
 * it to the matching reader. hasReader consults the same table, so a caller can tell whether a
 * format could have been parsed.
 */
#include "config/config_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/files/files.h"
#include "platform/files/fs_path.h"

namespace tolvane::config {

std::string extensionOf(std::string_view path) {
  // The folders are cut off first, so a dot in one is not taken for an extension: "/a.d/config"
  // gives "", while "/a.d/.env" gives "env".
  const auto slash = path.find_last_of('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return "";
  return std::string(name.substr(dot + 1));
}

std::optional<std::string> searchConfigFile(const std::string& folder) {
  std::error_code ec;
  auto base = std::filesystem::absolute(files::fsPath(folder), ec);
  // If the absolute path cannot be formed, the search goes on with the folder as given.
  if (ec) base = files::fsPath(folder);
  auto candidate = [&](const std::string& name) -> std::optional<std::string> {
    const auto path = files::utf8Path((base / name).lexically_normal());
    if (files::isFileNotFolder(path)) return path;
    return std::nullopt;
  };
  // The order of kConfigExtensions decides which of several files wins; the name without an
  // extension is tried last.
  for (const auto ext : kConfigExtensions) {
    if (auto found = candidate(std::string(kConfigBaseName) + "." + std::string(ext))) {
      return found;
    }
  }
  return candidate(std::string(kConfigBaseName));
}

namespace {

using Reader = Result<Entries> (*)(std::string_view);

// Names match exactly and in lower case, so "YAML" has no reader.
Reader readerFor(std::string_view format) {
  if (format == "json") return readJson;
  if (format == "toml") return readToml;
  if (format == "yaml" || format == "yml") return readYaml;
  if (format == "dotenv" || format == "env") return readDotenv;
  return nullptr;
}

}  // namespace

bool hasReader(std::string_view format) {
  return readerFor(format) != nullptr;
}

Result<Entries> readConfigFile(const std::string& path, std::string_view format) {
  if (std::find(kConfigExtensions.begin(), kConfigExtensions.end(), format) ==
      kConfigExtensions.end()) {
    return Error::plain("unsupported configuration type");
  }
  const Reader reader = readerFor(format);
  if (reader == nullptr)
    return Error::plain("no reader for configuration type " + std::string(format));

  const auto text = files::readFile(path, kMaxConfigFileBytes);
  if (!text.ok()) return text.error();
  return reader(text.value());
}

}  // namespace tolvane::config
