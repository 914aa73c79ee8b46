#pragma once

// Runs as the window makes them, for the chart's tests: the sweep's points
// handed to the chart one by one, then the figures.

#include <vector>

#include "chart/chart.h"
#include "core/cell_model.h"
#include "run/simulation.h"
#include "support/default_cell.h"

namespace ivcurve {

inline CellParameters WithRs(CellParameters cell, double rs) {
  cell.Rs = rs;
  return cell;
}

// The cell whose grid figures lag the exact ones in reverse bias.
inline CellParameters LaggingCell() {
  CellParameters cell = WithRs(DefaultCell, 2);
  cell.n = 1.3;
  return cell;
}

inline void AddRun(TChart& chart, const CellParameters& cell) {
  chart.BeginRun(cell);
  const RunOutcome outcome =
      SimulateCell(cell, [&chart](const SweepSample& sample) { chart.AddRunPoint(sample); });
  chart.CompleteRun(outcome.Figures);
}

// Three runs that differ in Rs and n.
inline void AddThreeRuns(TChart& chart) {
  AddRun(chart, DefaultCell);
  AddRun(chart, WithRs(DefaultCell, 20));
  AddRun(chart, LaggingCell());
}

}  // namespace ivcurve
