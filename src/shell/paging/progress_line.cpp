/*
 * Draws one status line over itself and takes it away again, also when SIGINT or SIGTERM ends the
 * run. update() lets a drawing through once the interval has passed; draw() pads over the rest of
 * a longer text, then copies the matching erase sequence into a process-wide buffer. The signal
 * handler sends that buffer straight to standard error, without touching the object or its stream.
 */
#include "shell/paging/progress_line.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "platform/os/os.h"
#include "shell/paging/signal_write.h"

namespace tolvane::shell {

namespace {

// What an interrupt must write to leave a clean line; prepared beforehand, because a signal
// handler may only copy bytes out.
char gEraseOnSignal[256];
// Zero tells the handler that there is nothing to erase, or that the buffer is being refilled.
volatile std::sig_atomic_t gEraseLength = 0;

extern "C" void eraseAndDie(int sig) {
  if (gEraseLength > 0) {
    writeStandardErrorFromSignal(gEraseOnSignal, static_cast<std::size_t>(gEraseLength));
  }
  // With the default action back in place, raising the signal again ends the run as the signal
  // would have without this handler.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

std::string grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  // Going from the right keeps the positions still to come valid: 1234567 becomes 1234,567 and
  // then 1,234,567.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

// Display width: every UTF-8 sequence is one character here (the text has no wide ones).
std::size_t width(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string blanked(std::size_t columns) {
  return "\r" + std::string(columns, ' ') + "\r";
}

}  // namespace

std::string progressText(std::int32_t page, std::size_t records,
                         std::chrono::milliseconds elapsed) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", static_cast<double>(elapsed.count()) / 1000);
  return "page " + grouped(static_cast<std::size_t>(page < 0 ? 0 : page)) + " \u00b7 " +
         grouped(records) + (records == 1 ? " record" : " records") + " \u00b7 " + seconds;
}

bool progressWanted(std::string_view term) {
  if (!os::standardErrorIsTerminal()) return false;
  return term != "dumb";
}

ProgressLine::ProgressLine(std::ostream& out, std::function<Clock::time_point()> now,
                           std::chrono::milliseconds interval)
    : out_(out), now_(std::move(now)), interval_(interval), started_(now_()), lastDrawn_(started_) {
  // Handlers and erase buffer belong to the process, so only one ProgressLine may be alive at a
  // time.
  std::signal(SIGINT, eraseAndDie);
  std::signal(SIGTERM, eraseAndDie);
}

ProgressLine::~ProgressLine() {
  erase();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

void ProgressLine::update(std::int32_t page, std::size_t records) {
  const Clock::time_point now = now_();
  if (now - lastDrawn_ < interval_) return;
  // Moves only when something is drawn, so skipped calls do not put off the next drawing.
  lastDrawn_ = now;
  draw(progressText(page, records,
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - started_)));
}

void ProgressLine::draw(const std::string& text) {
  const std::size_t w = width(text);
  std::string line = "\r" + text;
  if (w < shownWidth_) line += std::string(shownWidth_ - w, ' ');
  out_ << line;
  out_.flush();
  // Padding counts as shown: after 32 columns and then 26, the width stays 32 until erase().
  shownWidth_ = std::max(shownWidth_, w);
  const std::string erase = blanked(shownWidth_);
  gEraseLength = 0;
  // The buffer holds 254 columns and two carriage returns, far more than progressText can produce.
  std::memcpy(gEraseOnSignal, erase.data(), std::min(erase.size(), sizeof gEraseOnSignal));
  gEraseLength = static_cast<std::sig_atomic_t>(std::min(erase.size(), sizeof gEraseOnSignal));
}

void ProgressLine::erase() {
  // Disarmed even when nothing is shown, so a later signal cannot blank other output.
  gEraseLength = 0;
  if (shownWidth_ == 0) return;
  out_ << blanked(shownWidth_);
  out_.flush();
  shownWidth_ = 0;
}

}  // namespace tolvane::shell
