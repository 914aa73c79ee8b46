#pragma once

// The runs whose points the chart shows, each with its cell, its points in
// sweep order and, once it completed, its figures: what the chart needs to
// tell the runs apart, which the one point series, ordered by voltage, no
// longer knows.

#include <optional>
#include <string>
#include <vector>

#include "core/cell_model.h"
#include "core/figures_of_merit.h"
#include "core/sweep.h"

namespace ivcurve {

struct ChartRun {
  int Number = 0;       // 1 for the first run since the chart was last emptied
  std::string Name;     // the legend's name, RunName's
  CellParameters Cell{};
  std::vector<SweepSample> Points;        // in sweep order
  std::optional<FiguresOfMerit> Figures;  // none while running or after a failure
};

// A run named by the parameters that differ from the run before, in field
// order, each as "name = value" with the value as a result field writes it
// ("Rs = 20", "Rs = 20, n = 1.3"); "run N" for the first run and for a run
// whose cell equals the one before.
std::string RunName(const CellParameters* before, const CellParameters& cell, int number);

class TRunLog {
 public:
  // A new run of cell, named against the run before, in place of a run begun
  // last that has neither points nor figures: a run that failed at once.
  void Begin(const CellParameters& cell);
  // A point of the run begun last.
  void Add(const SweepSample& point);
  // The run begun last completed with these figures.
  void Complete(const FiguresOfMerit& figures);
  void Clear() { runs_.clear(); }

  const std::vector<ChartRun>& Runs() const { return runs_; }
  bool Empty() const { return runs_.empty(); }

 private:
  std::vector<ChartRun> runs_;
};

}  // namespace ivcurve
