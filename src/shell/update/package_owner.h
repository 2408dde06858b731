// Whether the program's file belongs to a system package, so that `update` leaves it to the
// package manager instead of replacing a file the package database lists.
#pragma once

#include <string>
#include <string_view>

namespace tolvane::shell {

// Where dpkg keeps the file list of every installed package (<package>.list).
inline constexpr std::string_view kDpkgInfoFolder = "/var/lib/dpkg/info";

// True when `<infoFolder>/<package>.list` names `programPath`, comparing both after symbolic
// links are resolved (so /bin/x and /usr/bin/x match on a merged /usr). False when the list
// is missing or unreadable.
bool packageOwns(std::string_view package, std::string_view programPath,
                 std::string_view infoFolder = kDpkgInfoFolder);

}  // namespace tolvane::shell
