#pragma once

// What the chart's options draw over the plot once its axes are laid out: the
// power curves, the exact curve, the marks of the last run's figures, and the
// notes, each clipped to the plot. Each draws nothing when its option is off.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "chart/axis_scale.h"
#include "chart/chart_options.h"
#include "chart/point_series.h"
#include "chart/run_log.h"

class QPainter;

namespace ivcurve {

// Where the plot lies and how values map into it, as one drawing laid it out.
struct PlotFrame {
  QRect Plot;
  AxisMapping Voltage;
  AxisMapping Current;  // over log10 |I| on a logarithmic axis
  bool LogCurrent = false;
  std::optional<AxisMapping> Power;

  // The pixel row of a current; NaN for one a logarithmic axis cannot show
  // (zero or not finite). Inline: the chart places every point through it.
  double CurrentPixel(double current) const {
    if (!LogCurrent) return Current.ToPixel(current);
    if (current == 0 || !std::isfinite(current)) return std::numeric_limits<double>::quiet_NaN();
    return Current.ToPixel(std::log10(std::abs(current)));
  }
};

// The chart's colour values (red in the low byte) as Qt's colours.
QColor ToQColor(TColor colour);

// The colour a run's points take.
TColor RunPointColour(const ChartRun& run, const ChartOptions& options, TColor seriesColour);

// The readers below take the log's runs with their points, read once per drawing.
void DrawPowerCurves(QPainter& painter, const PlotFrame& frame, const TRunLog& log, const RunPoints& points,
                     const ChartOptions& options, TColor seriesColour);
// The exact curves: the last run's in white, the Explore window's in orange.
constexpr TColor ExactCurveColour = 0x00FFFFFF;
constexpr TColor PreviewCurveColour = 0x00009FE6;  // orange, as the seventh run's points
void DrawExactLine(QPainter& painter, const PlotFrame& frame, const std::vector<SweepSample>& curve,
                   TColor colour);
// A mark of the last completed run's figures: its square and its tag's box,
// the tag above right of the square or on whichever side keeps it inside
// the plot.
struct MarkPlace {
  QRect Square;
  QRect Tag;
  QString Text;
};
std::vector<MarkPlace> FigureMarkPlaces(const PlotFrame& frame, const TRunLog& log, const RunPoints& points,
                                        const QFontMetrics& metrics);
void DrawFigureMarks(QPainter& painter, const PlotFrame& frame, const std::vector<MarkPlace>& marks);
// The pixels of every point the chart plots, which the notes keep clear of.
std::vector<QPoint> CurvePixels(const PlotFrame& frame, const TRunLog& log, const RunPoints& points,
                                const TPointSeries& measured, const ChartOptions& options, const std::vector<SweepSample>& preview);
// The notes (the legend, the marks' values, the exact figures, the grid's
// lag) in one column at the place in the plot that hides the fewest of
// curvePixels and none of the marks, each clipped to its own box.
void DrawNotes(QPainter& painter, const PlotFrame& frame, const QFont& font, const TRunLog& log,
               const RunPoints& points, const ChartOptions& options, TColor seriesColour, char separator,
               const std::vector<QPoint>& curvePixels, const std::vector<MarkPlace>& marks);

}  // namespace ivcurve
