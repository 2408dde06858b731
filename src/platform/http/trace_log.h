// The sink of the request trace: one line at a time on a stream, with every form of a
// secret masked and control characters made visible, so neither a key nor a hostile header
// can reach the terminal.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::http {

class TraceLog {
 public:
  // `secrets` are masked as "****" in every line, also when percent-, form-, JSON- (as the
  // program's writer escapes) or base64-encoded, and each of these inside the quotes of a
  // replay line's word (a POSIX shell's single quotes, PowerShell's single and double quotes).
  // Empty secrets are ignored.
  TraceLog(std::ostream& out, const std::vector<std::string>& secrets);

  // Writes `text` and a line break, then flushes, so the trace keeps up with the run.
  // Control characters (C0, DEL, C1) are shown as escapes (\x1b, \u009b); so are line
  // breaks inside `text` unless `keepLineBreaks` (a quoted shell word holding one still
  // pastes as it is).
  void line(std::string_view text, bool keepLineBreaks = false);

  // `text` with every known form of every secret replaced by "****".
  std::string masked(std::string_view text) const;

 private:
  std::ostream& out_;
  std::vector<std::string> forms_;  // longest first, so no shorter form splits a longer one
};

}  // namespace tolvane::http
