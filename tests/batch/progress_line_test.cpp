/*
 * Drives ProgressLine with a clock that moves only when a test changes now_, so delays are exact
 * and nothing sleeps. Make hands the line that clock, and Take returns what was written since the
 * previous Take. Expected texts start with Erase because each report redraws the same terminal
 * line.
 */
#include "batch/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace ivcurve {
namespace {

// Carriage return, then the ANSI sequence that erases to the end of the line.
constexpr const char* Erase = "\r\x1b[K";

// A progress line on a string, with a clock that the test moves.
class ProgressLineTest : public ::testing::Test {
 protected:
  ProgressLine::Clock::time_point now_{};
  std::ostringstream terminal_;

  ProgressLine Make(bool enabled) {
    return ProgressLine(terminal_, enabled, [this] { return now_; });
  }
  std::string Take() {
    const std::string written = terminal_.str();
    terminal_.str("");
    return written;
  }
};

TEST_F(ProgressLineTest, ShowsNothingBeforeTheDelay) {
  ProgressLine progress = Make(true);
  // One millisecond short of the delay; Clear must then stay silent too, as no line is shown.
  now_ += ProgressDelay - std::chrono::milliseconds(1);
  progress.Report(1);
  progress.Clear();
  EXPECT_EQ(Take(), "");
}

TEST_F(ProgressLineTest, ShowsNothingWhenDisabled) {
  ProgressLine progress = Make(false);
  now_ += ProgressDelay * 10;
  progress.Report(1);
  EXPECT_EQ(Take(), "");
}

TEST_F(ProgressLineTest, AfterTheDelayRewritesTheLineAtMostEveryInterval) {
  ProgressLine progress = Make(true);
  now_ += ProgressDelay;
  progress.Report(3);
  EXPECT_EQ(Take(), std::string(Erase) + "ivcurve-cli: 3 parameter sets done");
  // One millisecond short of the interval, report 4 is dropped; at the full interval report 5 is
  // written.
  now_ += ProgressInterval - std::chrono::milliseconds(1);
  progress.Report(4);
  EXPECT_EQ(Take(), "");
  now_ += std::chrono::milliseconds(1);
  progress.Report(5);
  EXPECT_EQ(Take(), std::string(Erase) + "ivcurve-cli: 5 parameter sets done");
}

TEST_F(ProgressLineTest, NamesWhatItCounts) {
  ProgressLine progress(terminal_, true, [this] { return now_; }, "files");
  now_ += ProgressDelay;
  progress.Report(7);
  EXPECT_EQ(Take(), std::string(Erase) + "ivcurve-cli: 7 files done");
}

TEST_F(ProgressLineTest, ClearErasesAShownLineOnceAndTheNextReportShowsAgain) {
  ProgressLine progress = Make(true);
  now_ += ProgressDelay;
  progress.Report(1);
  Take();
  progress.Clear();
  progress.Clear();
  EXPECT_EQ(Take(), Erase);
  // The clock has not moved since the first report, so Clear must also end the wait for the next
  // interval.
  progress.Report(2);
  EXPECT_EQ(Take(), std::string(Erase) + "ivcurve-cli: 2 parameter sets done");
}

TEST_F(ProgressLineTest, TheEndOfTheBatchLeavesNoLine) {
  {
    ProgressLine progress = Make(true);
    now_ += ProgressDelay;
    // Leaving the block destroys the line, and that writes the final Erase.
    progress.Report(1);
  }
  EXPECT_EQ(Take(), std::string(Erase) + "ivcurve-cli: 1 parameter sets done" + Erase);
}

}  // namespace
}  // namespace ivcurve
