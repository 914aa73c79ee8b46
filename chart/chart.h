#pragma once

// The chart widget: the runs' point series, and over it a measured curve's
// points, drawn over a fixed voltage axis and a current axis that scales to
// both. The widget only maps and paints; the points live in TPointSeries and
// the axis arithmetic in axis_scale.

#include <QWidget>
#include <QRect>
#include <QString>
#include <string>
#include <vector>

#include "chart/axis_scale.h"
#include "chart/chart_options.h"
#include "chart/point_series.h"
#include "chart/run_log.h"
#include "core/sweep.h"

class QPainter;

namespace ivcurve {

// The voltage axis' ends unless the chart is given others, in V.
constexpr double DefaultVoltageMinimum = -0.02;
constexpr double DefaultVoltageMaximum = 0.9;

// The voltage axis for a sweep's range: the default range keeps the axis
// above, any other spans the range from its start to its stop.
AxisRange VoltageAxisOf(const VoltageRange& range);

// A label of an axis as drawn: its text and the box its text takes.
struct AxisLabel {
  std::string Text;
  QRect Box;
};

class TChart : public QWidget {
  Q_OBJECT

 public:
  explicit TChart(QWidget* parent = nullptr);

  // Series number 0 is the chart's only numbered series, Series1: the runs'
  // points, which the menu copies and saves.
  TPointSeries& Series(int index);
  int SeriesCount() const { return 1; }

  // The points of a measured curve, apart from the runs' and drawn over them
  // as hollow circles in their own colour.
  TPointSeries& MeasuredSeries() { return measured_; }

  // A run's points go to Series1 as any points do, tagged so that the run
  // log finds them run by run. Emptying Series1 empties the log.
  void BeginRun(const CellParameters& cell);
  void AddRunPoint(const SweepSample& point);
  void CompleteRun(const FiguresOfMerit& figures);
  const TRunLog& Runs() const { return runs_; }

  // What the chart draws beyond the points; all off at first.
  void SetOptions(const ChartOptions& options);
  const ChartOptions& Options() const { return options_; }

  // The voltage axis' ends, fixed whatever the points.
  void SetVoltageRange(const AxisRange& range);
  const AxisRange& VoltageRange() const { return voltageRange_; }

  // The exact curve of a cell not yet run, drawn over the runs in its own
  // colour until hidden: the Explore window's cell.
  void ShowPreviewCurve(const CellParameters& cell);
  void HidePreviewCurve();
  const std::vector<SweepSample>& PreviewCurve() const { return preview_; }

  // A short line drawn in the chart's top right corner, beside the title;
  // none when empty.
  void SetCornerHint(const QString& hint);
  const QString& CornerHint() const { return cornerHint_; }

  QSize sizeHint() const override;

  // Draws the whole chart at the widget's size onto any painter, as a paint
  // event does.
  void Draw(QPainter& painter) const;

  // The labels of both axes as the chart at its size draws them now.
  std::vector<AxisLabel> AxisLabels() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TPointSeries series1_;
  TPointSeries measured_;
  TRunLog runs_{series1_};
  ChartOptions options_;
  AxisRange voltageRange_{DefaultVoltageMinimum, DefaultVoltageMaximum};
  QString cornerHint_;
  std::vector<SweepSample> preview_;
};

// The chart as it is drawn now, at its size, encoded as PNG.
std::string ChartPng(TChart& chart);

}  // namespace ivcurve
