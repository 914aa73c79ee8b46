#pragma once

// The progress of a long batch, as one line on a terminal that is rewritten in
// place.

#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace ivcurve {

// A batch shorter than this shows no progress at all.
constexpr std::chrono::milliseconds ProgressDelay{3000};
// The line is rewritten at most this often.
constexpr std::chrono::milliseconds ProgressInterval{200};

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // Shows nothing unless enabled (standard error is a terminal). The time of
  // construction is the start of the batch. counted names what is done:
  // "ivcurve-cli: 120 parameter sets done", "... 120 files done".
  ProgressLine(std::ostream& terminal, bool enabled,
               std::function<Clock::time_point()> now = Clock::now, std::string counted = "parameter sets");
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Tells that done sets have run. The batch is read as it runs, so the
  // number of sets to come is unknown.
  void Report(std::size_t done);

  // Removes the line, if shown, so that other text can go to the terminal.
  void Clear();

 private:
  std::ostream& terminal_;
  const bool enabled_;
  const std::function<Clock::time_point()> now_;
  const std::string counted_;
  const Clock::time_point start_;
  Clock::time_point lastShown_;
  bool shown_ = false;
};

}  // namespace ivcurve
