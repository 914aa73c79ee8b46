#pragma once

// ivcurve-cli as a whole, from its arguments to its exit status, on streams
// that the caller gives.

#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "core/sweep.h"
#include "io/plot_points.h"
#include "run/error_message.h"

namespace ivcurve::cli {

// The tool's exit statuses.
constexpr int ExitSuccess = 0;     // the run completed; in a batch, every set ran
constexpr int ExitRunFailed = 1;   // the run failed, or the batch input cannot be used
constexpr int ExitUsageError = 2;  // a mistake in the arguments

struct ToolStreams {
  std::istream& In;
  std::ostream& Out;
  std::ostream& Err;
  bool ErrIsTerminal;  // a progress line is shown for long batches only on a terminal
  MessageLanguage Language = MessageLanguage::English;  // of the error messages
};

// Draws points on the window's chart, width x height pixels, and writes it to
// file as a PNG picture; raises an Exception naming the file when it cannot.
// measured are the points of a measured curve, drawn as the chart's second
// series; empty but for --fit.
using ChartPngWriter = std::function<void(const std::vector<SweepSample>& points,
                                          const std::vector<SweepSample>& measured,
                                          const std::string& file, int width, int height,
                                          const PlotView& view)>;

// Draws the picture of a fit (--fit --plot) and writes it to file as a PNG
// picture; raises as ChartPngWriter does.
using FitPictureWriter = std::function<void(const FitPicture& picture, const std::string& file, int width, int height)>;

// Reads the arguments after the program name, does what they ask and returns
// the exit status. Every error ends here, rendered in streams.Language on
// streams.Err. While it runs, an overflowing exponential is reported on
// streams.Err, at most once per run. --plot needs writeChartPng; a build
// without the window has none and calls --plot a usage mistake. A fit's
// picture takes writeFitPicture where given, else the chart.
int RunTool(const std::vector<std::string>& arguments, const ToolStreams& streams,
            const ChartPngWriter& writeChartPng = {}, const FitPictureWriter& writeFitPicture = {});

}  // namespace ivcurve::cli
