// Finding and decoding the configuration file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/readers.h"
#include "platform/base/result.h"

namespace tolvane::config {

// Every format the program recognises, in home-folder search order. Only json, toml, yaml,
// yml, dotenv and env have a reader; a file in any other of these formats fails to load.
inline constexpr std::array<std::string_view, 12> kConfigExtensions = {
    "json", "toml", "yaml",   "yml",    "properties", "props",
    "prop", "hcl",  "tfvars", "dotenv", "env",        "ini"};

inline constexpr std::string_view kConfigBaseName = ".tolvane-cli";

// A configuration is a few lines: anything larger is not one, and is not read into memory.
inline constexpr std::uintmax_t kMaxConfigFileBytes = std::uintmax_t{1} << 20;

// The text after the last "." of the last path element, or "" when it has none.
std::string extensionOf(std::string_view path);

// The first existing non-folder among ".tolvane-cli.<ext>" (in kConfigExtensions order) and
// then ".tolvane-cli" in `folder`, as an absolute normalised path.
std::optional<std::string> searchConfigFile(const std::string& folder);

// Whether files of `format` (one of kConfigExtensions, exactly) can be decoded.
bool hasReader(std::string_view format);

// Reads the file at `path` and decodes it as `format`, which must be one of kConfigExtensions
// exactly (lower case) and have a reader.
Result<Entries> readConfigFile(const std::string& path, std::string_view format);

}  // namespace tolvane::config
