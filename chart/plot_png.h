#pragma once

// The window's chart, drawn offscreen with a run's points, as a PNG picture:
// the one part of ivcurve-cli that needs Qt.

#include <string>
#include <vector>

#include "core/sweep.h"
#include "io/plot_points.h"

namespace ivcurve {

// The chart at width x height pixels with the points added to its series in
// order, and measured, when given, to its measured series, encoded as PNG.
// Needs the application object.
std::string RenderChartPng(const std::vector<SweepSample>& points, int width, int height,
                           const std::vector<SweepSample>& measured = {}, const PlotView& view = {});

// Writes RenderChartPng's picture to file, whole or not at all (raising
// EFileWriteError). Without an application object it makes one for the time of
// the call, on the offscreen platform unless QT_QPA_PLATFORM names another.
void WriteChartPng(const std::vector<SweepSample>& points, const std::string& file, int width,
                   int height, const std::vector<SweepSample>& measured = {}, const PlotView& view = {});

// Writes the picture of a fit (chart/fit_picture.h) to file as PNG, whole or
// not at all, with an application object as WriteChartPng has.
void WriteFitPicturePng(const FitPicture& picture, const std::string& file, int width, int height);

}  // namespace ivcurve
