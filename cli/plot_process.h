#pragma once

// --plot without Qt in ivcurve-cli: the chart is drawn by the plot helper,
// ivcurve-plot, a program that stands in a fixed folder relative to the
// running ivcurve-cli (libexec/ivcurve/ beside its bin/, in the build tree as
// installed). It is found there and nowhere else (not on PATH, not through the
// environment or the arguments), so the helper that draws is always the one
// built and installed with the tool.

#include <string>
#include <vector>

#include "core/sweep.h"
#include "io/plot_points.h"

namespace ivcurve::cli {

// The plot helper's path: ivcurve-plot in its folder relative to the running
// executable.
std::string PlotHelperPath();

// Has the plot helper draw the points on the window's chart, and measured in
// its measured series, width x height pixels, and write it to file as a PNG
// picture, whole or not at all. Raises
// an Exception naming the file when the picture is not written: the helper's
// own message, or why the helper could not be run.
void WriteChartPngByHelper(const std::vector<SweepSample>& points, const std::vector<SweepSample>& measured,
                           const std::string& file, int width, int height, const PlotView& view);

// Has the plot helper draw the picture of a fit (chart/fit_picture.h) and
// write it as WriteChartPngByHelper writes the chart.
void WriteFitPictureByHelper(const FitPicture& picture, const std::string& file, int width, int height);

}  // namespace ivcurve::cli
