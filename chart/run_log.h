#pragma once

// The runs whose points the chart shows, each with its cell, where its points
// are in the chart's point series and, once it completed, its figures: what
// the chart needs to tell the runs apart. The points themselves are stored
// once, in the series, ordered by voltage; each carries a tag that numbers
// the run points in the order they were added, so a run's points are the tags
// of one stretch [FirstTag, EndTag), and a tag's place in that stretch is the
// point's place in the sweep.

#include <optional>
#include <string>
#include <vector>

#include "core/cell_model.h"
#include "core/exact_curve.h"
#include "core/figures_of_merit.h"
#include "core/grid_lag.h"
#include "core/sweep.h"
#include "chart/point_series.h"

namespace ivcurve {

struct ChartRun {
  int Number = 0;       // 1 for the first run since the chart was last emptied
  std::string Name;     // the legend's name, RunName's
  CellParameters Cell{};
  std::uint32_t FirstTag = 0;  // the tags of the run's points, from FirstTag
  std::uint32_t EndTag = 0;    // up to this one, exclusive
  bool HasPoints() const { return EndTag > FirstTag; }
  std::optional<FiguresOfMerit> Figures;  // none while running or after a failure
  // The cell's exact curve across the voltage axis and its exact figures,
  // computed once as the run begins, so that the chart only paints them.
  std::vector<SweepSample> ExactCurve;
  std::optional<ExactFigures> Exact;
  std::string ExactError;  // why there are no exact figures
  // Where the run's figures lag the exact ones, once it completed.
  std::vector<GridLag> Lags;
};

// The exact curve's voltages across the axis: more than the widest plot has
// pixel columns, so that the line is as smooth as one traced per column.
constexpr int ExactCurveSamples = 1024;

// The cell's exact curve at ExactCurveSamples + 1 voltages from low to high;
// where the trace fails the curve ends.
std::vector<SweepSample> ExactCurveAcross(const CellParameters& cell, double low, double high);

// A run named by the parameters that differ from the run before, in field
// order, each as "name = value" with the value as a result field writes it
// ("Rs = 20", "Rs = 20, n = 1.3"); "run N" for the first run and for a run
// whose cell equals the one before.
std::string RunName(const CellParameters* before, const CellParameters& cell, int number);

// Every run's points in sweep order, element k those of the log's run k.
using RunPoints = std::vector<std::vector<SweepSample>>;

class TRunLog {
 public:
  // The log of the runs whose points are tagged in points.
  explicit TRunLog(const TPointSeries& points) : points_(points) {}

  // A new run of cell, named against the run before, in place of a run begun
  // last that has neither points nor figures: a run that failed at once.
  // Its exact curve spans the voltage axis from low to high.
  void Begin(const CellParameters& cell, double low, double high);
  // The tag of the next point of the run begun last, which the caller stores
  // in the series; NoRunTag with no run begun.
  std::uint32_t Add();
  // The run begun last completed with these figures.
  void Complete(const FiguresOfMerit& figures);
  // The series was emptied.
  void Clear();
  // The voltage axis changed: the last run's exact curve spans the new one.
  void RetraceLast(double low, double high);

  const std::vector<ChartRun>& Runs() const { return runs_; }
  bool Empty() const { return runs_.empty(); }

  // Every run's points, read from the series in one pass, in sweep order:
  // element k holds those of Runs()[k].
  RunPoints PointsByRun() const;

 private:
  const TPointSeries& points_;
  std::vector<ChartRun> runs_;
  // The series' count bounds the tags handed out since it was emptied, so
  // they never wrap.
  std::uint32_t nextTag_ = NoRunTag + 1;
};

}  // namespace ivcurve
