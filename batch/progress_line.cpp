#include "batch/progress_line.h"

#include <utility>

namespace ivcurve {

namespace {

// Back to the start of the line and erase it (ANSI terminals).
constexpr const char* EraseLine = "\r\x1b[K";

}  // namespace

ProgressLine::ProgressLine(std::ostream& terminal, bool enabled,
                           std::function<Clock::time_point()> now, std::string counted)
    : terminal_(terminal), enabled_(enabled), now_(std::move(now)), counted_(std::move(counted)), start_(now_()) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Report(std::size_t done) {
  if (!enabled_) return;
  const Clock::time_point now = now_();
  if (now - start_ < ProgressDelay || (shown_ && now - lastShown_ < ProgressInterval)) return;
  terminal_ << EraseLine << "ivcurve-cli: " << done << ' ' << counted_ << " done"
            << std::flush;
  shown_ = true;
  lastShown_ = now;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  terminal_ << EraseLine << std::flush;
  shown_ = false;
}

}  // namespace ivcurve
