// Text a record or a server may hold to attack whoever reads it: shell syntax that runs a
// command when a completion puts it on a line, and control characters that a terminal
// obeys. Each test that shows server text somewhere takes the kinds that matter there.
#pragma once

#include <string_view>

namespace tolvane::testing {

struct HostileText {
  std::string_view name;
  std::string_view text;
};

// Each creates the file "pwned" in the current folder if a shell ever runs it, whatever
// the quote it lands in. Each starts with its own letter, so typing that letter selects it.
inline constexpr HostileText kShellInjections[] = {
    {"single quote", "a'; touch pwned #"},
    {"command substitution", "b$(touch pwned)"},
    {"back quotes", "c`touch pwned`"},
    {"double quote", "d\"; touch pwned #"},
    {"backslash before a quote", "e\\\"; touch pwned; \\'; touch pwned #"},
    {"history and globs", "f!!*?~[x]{y,z}&& touch pwned"},
    {"escaped quote for $'...'", "$\\'; touch pwned #"},
};

// Each holds a character a terminal (or a shell's line editor) may act on.
inline constexpr HostileText kControlCharacters[] = {
    {"OSC title", "\x1b]0;owned\x07"},
    {"CSI clear", "\x1b[2J\x1b[H"},
    {"NUL", std::string_view("n\0l", 3)},
    {"carriage return", "over\rwritten"},
    {"VT and FF", "v\x0b\x0c"},
    {"DEL", "d\x7f"},
    {"C1 CSI",
     "c1\xc2\x9b"
     "31m"},
    {"line separator", "ls\xe2\x80\xa8"},
};

}  // namespace tolvane::testing
