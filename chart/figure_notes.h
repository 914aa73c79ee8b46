#pragma once

// The texts the chart writes beside a run: the values of the marked points,
// and the run's figures beside those of the exact curve.

#include <optional>
#include <string>
#include <vector>

#include "core/exact_curve.h"
#include "core/figures_of_merit.h"
#include "core/grid_lag.h"
#include "core/sweep.h"

namespace ivcurve {

// The sample that delivers the largest power -I*V, the first of equals; none
// when no sample delivers any.
std::optional<SweepSample> MaximumPowerSample(const std::vector<SweepSample>& points);

// "Isc = 0.004999 A", "Voc = 0.893 V" and "Pmax = 0.003455 W at 0.733 V".
std::vector<std::string> MarkTexts(const FiguresOfMerit& figures, const SweepSample& mpp,
                                   char separator);

// A row of the comparison: the figure's name with its unit, the value the run
// shows to 10 significant digits and the exact curve's to 6.
struct FigureComparison {
  std::string Name;
  std::string Shown;
  std::string Exact;
};

// Pmax, FF, η, Roc and Rsc, in the order of the result fields.
std::vector<FigureComparison> CompareFigures(const FiguresOfMerit& shown, const ExactFigures& exact,
                                             char separator);

}  // namespace ivcurve
