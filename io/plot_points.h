#pragma once

// How ivcurve-cli hands a run's points to its plot helper: each point as two
// doubles, V then I, in the machine's own byte order, one after the other.
// Both programs come from one build, so the bytes carry every value exactly
// and need no parsing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sweep.h"

namespace ivcurve {

// The largest picture side --size takes, in pixels: wider than the widest
// screens (7680), small enough that the picture (4 bytes a pixel) fits in memory.
constexpr int MaxPlotSidePx = 8192;

constexpr std::size_t PlotPointBytes = 2 * sizeof(double);

// The plot helper's exit statuses. For a picture not written, the helper has
// written the error's message, rendered for the reader, on its standard error;
// a call gone wrong (arguments or points) is a fault of the caller's.
constexpr int PlotExitWritten = 0;
constexpr int PlotExitNotWritten = 1;
constexpr int PlotExitCalledWrongly = 2;

// What a picture shows beyond its points: the voltage axis from VoltageMinimum
// to VoltageMaximum where SpanGiven (else the window's), and the chart's
// power curve and marks of Isc, Voc and the maximum power.
struct PlotView {
  bool SpanGiven = false;
  double VoltageMinimum = 0;  // V
  double VoltageMaximum = 0;  // V
  bool PowerCurve = false;
  bool MarkFigures = false;
};

// The view as the plot helper's arguments after its RUN_POINTS
// ("--voltage=MIN,MAX", "--power", "--marks"), and back; nothing for an
// argument it does not know.
std::vector<std::string> PlotViewArguments(const PlotView& view);
std::optional<PlotView> ReadPlotView(const std::vector<std::string_view>& arguments);

std::string EncodePlotPoints(const std::vector<SweepSample>& points);

// What the picture of a fit shows (chart/fit_picture.h). The helper takes it
// as the argument FitPictureKind or FitPictureLogKind after RUN_POINTS, the
// fitted points first, then the measured points and their residuals, as many
// of each.
struct FitPicture {
  std::vector<SweepSample> Fitted;     // V, A: the fitted cell's curve over the measured voltages' span
  std::vector<SweepSample> Measured;   // V, A
  std::vector<SweepSample> Residuals;  // V, A: measured minus fitted, at each measured voltage
  bool LogCurrent = false;             // |I| on a log10 axis; zero currents are left out
};
constexpr std::string_view FitPictureKind = "fit";
constexpr std::string_view FitPictureLogKind = "fit-log";

// The points of bytes; nothing when their length is not a whole number of points.
std::optional<std::vector<SweepSample>> DecodePlotPoints(std::string_view bytes);

}  // namespace ivcurve
