#include "chart/figure_notes.h"


namespace ivcurve {

namespace {

// The significant digits of a note: enough to tell the figures apart, few
// enough to leave the curves in view.
constexpr int NoteDigits = 4;
constexpr int ComparisonDigits = 6;
// The shown figures to as many digits as show the grid's lag beside the exact
// ones, and fit the plot beside them: the result fields hold all 15.
constexpr int ShownDigits = 10;

}  // namespace

std::optional<SweepSample> MaximumPowerSample(const std::vector<SweepSample>& points) {
  std::optional<SweepSample> best;
  double bestPower = 0;
  for (const SweepSample& point : points) {
    const double power = -point.I * point.V;
    if (power > bestPower) {
      bestPower = power;
      best = point;
    }
  }
  return best;
}

std::vector<std::string> MarkTexts(const FiguresOfMerit& figures, const SweepSample& mpp,
                                   char separator) {
  return {"Isc = " + SignificantText(figures.Isc, NoteDigits, separator) + " A",
          "Voc = " + SignificantText(figures.Voc, NoteDigits, separator) + " V",
          "Pmax = " + SignificantText(figures.Pmax, NoteDigits, separator) + " W at " +
              SignificantText(mpp.V, NoteDigits, separator) + " V"};
}

std::vector<FigureComparison> CompareFigures(const FiguresOfMerit& shown, const ExactFigures& exact,
                                             char separator) {
  const auto row = [separator](const char* name, double grid, double continuous) {
    return FigureComparison{name, SignificantText(grid, ShownDigits, separator),
                            SignificantText(continuous, ComparisonDigits, separator)};
  };
  return {row("Pmax[W]", shown.Pmax, exact.Pmax), row("F.F", shown.FF, exact.FF),
          row("η[%]", shown.Efficiency, exact.Efficiency), row("Roc[Ohm]", shown.Roc, exact.Roc),
          row("Rsc[Ohm]", shown.Rsc, exact.Rsc)};
}

}  // namespace ivcurve
