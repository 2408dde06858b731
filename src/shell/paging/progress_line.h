// The status line of a long --all run: "page 12 · 1,150 records · 3.2 s" on a terminal,
// rewritten in place at most a few times a second and erased when the run ends, however it
// ends. Only carriage returns and spaces are written, so any terminal shows it right.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tolvane::shell {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // Nothing is drawn before `interval` has passed, so a quick run shows no line at all.
  explicit ProgressLine(std::ostream& out, std::function<Clock::time_point()> now = Clock::now,
                        std::chrono::milliseconds interval = std::chrono::milliseconds(250));
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // About to fetch `page` with `records` fetched so far; drawn when the last drawing is at
  // least one interval old.
  void update(std::int32_t page, std::size_t records);
  // Blanks the line and puts the cursor back at its start; later updates draw again.
  void erase();

 private:
  void draw(const std::string& text);

  std::ostream& out_;
  std::function<Clock::time_point()> now_;
  std::chrono::milliseconds interval_;
  Clock::time_point started_;
  Clock::time_point lastDrawn_;
  std::size_t shownWidth_ = 0;  // characters on the terminal now; 0 when nothing is shown
};

// "page 12 · 1,150 records · 3.2 s"
std::string progressText(std::int32_t page, std::size_t records, std::chrono::milliseconds elapsed);

// Standard error is a terminal and `term` (the run's TERM) is not "dumb".
bool progressWanted(std::string_view term);

}  // namespace tolvane::shell
