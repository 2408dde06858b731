/*
 * Checks the text and the exact bytes drawn, with a clock that moves only when a test moves it.
 * Clearing the stream between steps leaves just the output of the next call or of the destructor
 * to compare.
 */
#include "shell/paging/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tolvane::shell {
namespace {

using std::chrono::milliseconds;

TEST(ProgressText, GroupsThousandsAndShowsTenthsOfSeconds) {
  EXPECT_EQ(progressText(12, 1150, milliseconds(3249)), "page 12 · 1,150 records · 3.2 s");
  EXPECT_EQ(progressText(1, 0, milliseconds(0)), "page 1 · 0 records · 0.0 s");
  EXPECT_EQ(progressText(1000, 1, milliseconds(61000)), "page 1,000 · 1 record · 61.0 s");
}

TEST(ProgressLine, DrawsAtMostOncePerIntervalInPlaceAndErasesWhatItDrew) {
  ProgressLine::Clock::time_point now{};
  auto clock = [&] { return now; };
  std::ostringstream out;
  {
    ProgressLine line(out, clock, milliseconds(250));
    line.update(1, 0);  // a quick run shows nothing
    EXPECT_EQ(out.str(), "");
    now += milliseconds(300);
    line.update(100, 9999);
    EXPECT_EQ(out.str(), "\rpage 100 · 9,999 records · 0.3 s");
    // At 400 ms the last drawing is 100 ms old and the call is dropped; at 600 ms it is 300 ms old
    // and the line is redrawn.
    now += milliseconds(100);
    line.update(101, 10000);  // too soon
    now += milliseconds(200);
    line.update(102, 10100);
    // The shorter text is padded over the longer one.
    EXPECT_EQ(out.str(), "\rpage 100 · 9,999 records · 0.3 s\rpage 102 · 10,100 records · 0.6 s");
    out.str("");
  }
  // The last text is 33 columns wide, though longer in bytes, as each middle dot takes two.
  EXPECT_EQ(out.str(), "\r" + std::string(33, ' ') + "\r");
}

TEST(ProgressLine, ShorterTextCoversTheLongerAndNothingDrawnMeansNothingErased) {
  ProgressLine::Clock::time_point now{};
  std::ostringstream out;
  {
    ProgressLine line(
        out, [&] { return now; }, milliseconds(0));
    line.update(10, 12345);
    out.str("");
    line.update(9, 0);
    // The first text took 32 columns and this one takes 26, hence six spaces.
    EXPECT_EQ(out.str(), "\rpage 9 · 0 records · 0.0 s" + std::string(6, ' '));
    line.erase();
    out.str("");
  }
  EXPECT_EQ(out.str(), "");  // erased once already
}

}  // namespace
}  // namespace tolvane::shell
