#include "run/fit_run.h"

#include <cmath>

#include <algorithm>
#include <cstdio>

#include "core/exact_curve.h"

namespace ivcurve {

namespace {

std::string ShortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

// The current the fit's error is measured against (LargestSensibleRmseShare).
double CurrentScale(const std::vector<SweepSample>& points, const CellParameters& cell) {
  const auto [lowest, highest] = std::minmax_element(
      points.begin(), points.end(), [](const SweepSample& a, const SweepSample& b) { return a.I < b.I; });
  const double span = highest->I - lowest->I;
  double isc = 0;
  try {
    isc = std::fabs(ExactCurrent(cell, 0));
  } catch (const Exception&) {
  }
  const double scale = isc < DarkShare * span ? span : isc;
  // A flat curve has no span: its own current is the scale.
  return scale > 0 ? scale : std::max(std::fabs(lowest->I), std::fabs(highest->I));
}

}  // namespace

CheckedFit FitMeasuredCurve(const std::vector<SweepSample>& points, double S, double T, double Ns,
                            const HeldParameters& held, Weights weights, int diodes,
                            const PhysicalConstants& constants) {
  const bool noCurrent = std::all_of(points.begin(), points.end(), [](const SweepSample& point) {
    return std::fabs(point.I) < SmallestMeasuredCurrent;
  });
  if (!points.empty() && noCurrent) {
    throw EFitError("every current is zero (below " + ShortNumber(SmallestMeasuredCurrent) +
                    " A): there is no curve to fit; check the columns read and the current's unit");
  }
  CheckedFit fit{FitModule(points, S, T, Ns, held, weights, diodes, constants), {}};
  const std::string noCell = std::string("no ") + fit.Result.ModelNameOf() + " cell reproduces the curve: ";
  if (weights != Weights::Absolute && !(fit.Result.WeightedRmse <= LargestSensibleRmseShare)) {
    throw EFitError(noCell + "under " + WeightsName(weights) +
                    " weights the best fit misses its points by " + ShortNumber(100 * fit.Result.WeightedRmse) +
                    " % (RMSE) of their own currents; check the current's sign, its unit and the columns read");
  }
  const double scale = CurrentScale(points, fit.Result.Cell);
  if (weights == Weights::Absolute && !(fit.Result.Rmse <= LargestSensibleRmseShare * scale)) {
    throw EFitError(noCell + "the best fit misses it by " +
                    ShortNumber(fit.Result.Rmse) + " A (RMSE), " + ShortNumber(100 * fit.Result.Rmse / scale) +
                    " % of its current " + ShortNumber(scale) +
                    " A; check the current's sign, its unit and the columns read");
  }
  if (T < LowestLikelyTemperature) {
    fit.Warnings.push_back("T = " + ShortNumber(T) + " K: the temperature is in kelvin (300 K is 27 degrees Celsius)");
  }
  const CellParameters& cell = fit.Result.Cell;
  if (cell.Jph > LargestLikelyPhotocurrentDensity) {
    fit.Warnings.push_back("Jph = " + ShortNumber(cell.Jph) +
                           " A/cm2 is more than sunlight gives (about 0.07 A/cm2 at 1000 W/m2): if the currents "
                           "are in mA, give the unit in the header (I [mA]); check the area S (cm2)");
  }
  if (cell.n > LargestLikelyIdeality) {
    fit.Warnings.push_back("n = " + ShortNumber(cell.n) +
                           " is far above a cell's (1 to 2): if the voltages are in mV, give the unit in the "
                           "header (V [mV]); for a module, give its cells in series (Ns)");
  }
  return fit;
}

}  // namespace ivcurve
