#include "fit/fit_cell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "core/exact_curve.h"
#include "fit/curve_start.h"
#include "fit/dense_linear_algebra.h"
#include "fit/fit_coordinates.h"
#include "fit/global_start.h"
#include "fit/levenberg_marquardt.h"
#include "fit/model_current.h"
#include "fit/residuals.h"
#include "fit/standard_errors.h"
#include "fit/student_t.h"

namespace ivcurve {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Iteration limits of the two local stages. A good start needs a few dozen;
// a curve of barely more points than parameters leaves a long narrow valley
// that takes hundreds.
constexpr int ImplicitIterations = 1000;
constexpr int ExactIterations = 1000;
// The implicit equation's minimum only lies near the exact one, so its search
// ends once a step would gain less than this share: the exact search goes on.
constexpr long double RoughGain = 1e-6L;
// From the implicit minimum the exact one is a few Gauss-Newton steps away.
constexpr long double FineDamping = 1e-6L;
// A first fit whose residuals exceed the curve's own point-to-point noise by
// this factor has found a wrong valley; the fallback looks elsewhere.
constexpr double BadFitFactor = 2;
// How many grid points the fallback starts from.
constexpr std::size_t FallbackStarts = 3;
// The normal distribution's median absolute deviation is this many sigma.
constexpr double MedianAbsoluteDeviation = 0.6744897501960817;
// Residuals of noise change sign at every other point on average; a fit whose
// residuals change sign at fewer than this share of their points misses the
// curve's shape, not its noise.
constexpr double FewestSignChangeShare = 0.25;
// Below this share of the current's span a misfit is rounding, whatever its
// pattern: an exact curve fitted exactly.
constexpr double NegligibleMisfitShare = 1e-9;

std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::string PointText(const SweepSample& p) { return "(" + NumberText(p.V) + " V, " + NumberText(p.I) + " A)"; }

// points in the caller's order, so that the error can say which one is wrong.
void Validate(const std::vector<SweepSample>& points, double S, double T, Weights weights) {
  if (!(std::isfinite(S) && S > 0)) throw EFitError("the cell area S must be positive, not " + NumberText(S));
  if (!(std::isfinite(T) && T > 0)) throw EFitError("the temperature T must be positive, not " + NumberText(T));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const SweepSample& p = points[i];
    const auto which = [&] { return "the point " + std::to_string(i + 1) + " " + PointText(p); };
    if (!std::isfinite(p.V) || !std::isfinite(p.I)) throw EFitError(which() + " is not finite");
    if (std::fabs(p.V) > LargestFitValue || std::fabs(p.I) > LargestFitValue) {
      throw EFitError(which() + " lies beyond " + NumberText(LargestFitValue) +
                      " V or A, far outside any cell: check its unit and the columns read");
    }
    if (weights != Weights::Absolute && p.I == 0) {
      throw EFitError(which() + " has no current, which " + WeightsName(weights) +
                      " weights cannot scale: leave it out, or fit with absolute weights");
    }
  }
  const std::size_t distinct = DistinctVoltagePoints(points).size();
  if (distinct < static_cast<std::size_t>(MinDistinctVoltages)) {
    throw EFitError("the curve has " + std::to_string(distinct) + " distinct voltages; the fit needs at least " +
                    std::to_string(MinDistinctVoltages));
  }
}

// The fit coordinate of each held parameter, with its value there.
using HeldCoordinates = std::array<std::optional<double>, SingleDiodeDimension>;

HeldCoordinates CoordinatesHeld(const HeldParameters& held, double S) {
  const auto given = [&](FittedParameter p) { return held[static_cast<int>(p)]; };
  const auto refuse = [](const char* name, const char* rule, double value) {
    throw EFitError(std::string("the held ") + name + " must be " + rule + ", not " + NumberText(value));
  };
  HeldCoordinates x;
  if (const auto jph = given(FittedParameter::Jph)) {
    if (!(std::isfinite(*jph) && *jph >= 0)) refuse("Jph", "zero or positive", *jph);
    x[PhotocurrentX] = *jph * S;
  }
  if (const auto rs = given(FittedParameter::Rs)) {
    if (!(std::isfinite(*rs) && *rs >= 0)) refuse("Rs", "zero or positive", *rs);
    x[SeriesResistanceX] = *rs;
  }
  if (const auto rsh = given(FittedParameter::Rsh)) {
    if (!(*rsh > 0)) refuse("Rsh", "positive (inf for no shunt)", *rsh);
    x[ShuntConductanceX] = 1 / *rsh;
  }
  if (const auto n = given(FittedParameter::n)) {
    if (!(std::isfinite(*n) && *n >= LowestFitIdeality)) refuse("n", "positive", *n);
    x[IdealityX] = *n;
  }
  if (const auto jo = given(FittedParameter::Jo)) {
    if (!(std::isfinite(*jo) && *jo > 0)) refuse("Jo", "positive", *jo);
    x[LogSaturationCurrentX] = std::log(*jo * S);
  }
  return x;
}

FitVector WithHeld(FitVector x, const HeldCoordinates& held) {
  for (int j = 0; j < SingleDiodeDimension; ++j) {
    if (held[j]) x[j] = *held[j];
  }
  return x;
}

// The residuals with the held coordinates put in, and for each of them one
// more residual x_j - held_j of slope 1, which keeps the damped normal matrix
// positive definite. As every start holds the value and no other residual
// depends on x_j, its gradient, its coupling to the others and so its step are
// exactly zero: x_j never moves, and the extra residual adds nothing to the sum.
ResidualFunction Holding(ResidualFunction inner, const HeldCoordinates& held) {
  if (std::none_of(held.begin(), held.end(), [](const std::optional<double>& h) { return h.has_value(); })) {
    return inner;
  }
  return [inner = std::move(inner), held](const FitVector& x, Residuals& r) {
    if (!inner(WithHeld(x, held), r)) return false;
    const std::size_t dimension = x.size();
    for (std::size_t i = 0; i < r.Values.size(); ++i) {
      for (std::size_t j = 0; j < dimension; ++j) {
        if (held[j]) r.Jacobian[i * dimension + j] = 0;
      }
    }
    for (std::size_t j = 0; j < dimension; ++j) {
      if (!held[j]) continue;
      r.Values.push_back(x[j] - *held[j]);
      r.Jacobian.resize(r.Jacobian.size() + dimension, 0);
      r.Jacobian[r.Jacobian.size() - dimension + j] = 1;
    }
    return true;
  };
}

LeastSquaresProblem Problem(ResidualFunction residuals) {
  return LeastSquaresProblem{std::move(residuals), FitLowerBounds(), FitUpperBounds()};
}

// Steps 2 and 3 from one start.
std::optional<SolverSummary> FitFrom(const FitVector& start, const LeastSquaresProblem& implicit,
                                     const LeastSquaresProblem& exact) {
  const std::optional<SolverSummary> rough = MinimiseSumOfSquares(implicit, start, {ImplicitIterations, RoughGain});
  std::optional<SolverSummary> fine;
  if (rough) fine = MinimiseSumOfSquares(exact, rough->X, {ExactIterations, NegligibleGain, FineDamping});
  if (!fine) fine = MinimiseSumOfSquares(exact, start, {ExactIterations});
  return fine;
}

// The noise of the curve's current, from how far each point lies off the chord
// through its neighbours; the median keeps the knee's curvature out of it.
double PointNoise(const std::vector<SweepSample>& distinct) {
  std::vector<double> deviations;
  for (std::size_t i = 1; i + 1 < distinct.size(); ++i) {
    const SweepSample& a = distinct[i - 1];
    const SweepSample& b = distinct[i];
    const SweepSample& c = distinct[i + 1];
    const double w = (b.V - a.V) / (c.V - a.V);
    // The chord's value carries the neighbours' noise too.
    const double spread = std::sqrt(1 + (1 - w) * (1 - w) + w * w);
    deviations.push_back(std::fabs(b.I - ((1 - w) * a.I + w * c.I)) / spread);
  }
  std::nth_element(deviations.begin(), deviations.begin() + deviations.size() / 2, deviations.end());
  return deviations[deviations.size() / 2] / MedianAbsoluteDeviation;
}

// The highest series resistance worth searching: the curve's slope resistance
// at Voc, or where it has none, the resistance of its whole span.
double SeriesCeiling(const std::vector<SweepSample>& distinct, const std::optional<CurveFeatures>& features) {
  if (features && features->OpenCircuitSlope > 0) return 1 / features->OpenCircuitSlope;
  double lowest = distinct.front().I, highest = distinct.front().I;
  for (const SweepSample& p : distinct) {
    lowest = std::min(lowest, p.I);
    highest = std::max(highest, p.I);
  }
  return highest > lowest ? (distinct.back().V - distinct.front().V) / (highest - lowest) : 1;
}

ParameterEstimate LinearEstimate(double value, double halfWidth, double unit) {
  return ParameterEstimate{value / unit, (value - halfWidth) / unit, (value + halfWidth) / unit,
                           halfWidth < std::fabs(value)};
}

std::array<ParameterEstimate, FittedParameterCount> Estimates(const FitVector& x, const FitVector& halfWidths,
                                                              double S) {
  std::array<ParameterEstimate, FittedParameterCount> e;
  e[static_cast<int>(FittedParameter::Jph)] = LinearEstimate(x[PhotocurrentX], halfWidths[PhotocurrentX], S);
  e[static_cast<int>(FittedParameter::Rs)] = LinearEstimate(x[SeriesResistanceX], halfWidths[SeriesResistanceX], 1);
  e[static_cast<int>(FittedParameter::n)] = LinearEstimate(x[IdealityX], halfWidths[IdealityX], 1);
  // Rsh = 1/Gsh: an interval of Gsh that reaches zero leaves the shunt unbounded.
  const ParameterEstimate g = LinearEstimate(x[ShuntConductanceX], halfWidths[ShuntConductanceX], 1);
  e[static_cast<int>(FittedParameter::Rsh)] =
      ParameterEstimate{1 / g.Value, 1 / g.High, g.Low > 0 ? 1 / g.Low : Infinity, g.Determined};
  // Jo = exp(ln I0)/S: the interval is asymmetric, and its relative width is
  // the half-width in ln I0.
  const double logI0 = x[LogSaturationCurrentX];
  const double logHalf = halfWidths[LogSaturationCurrentX];
  e[static_cast<int>(FittedParameter::Jo)] = ParameterEstimate{
      std::exp(logI0) / S, std::exp(logI0 - logHalf) / S, std::exp(logI0 + logHalf) / S, logHalf < 1};
  return e;
}

// Whether the fitted diode carries more than the noise at the highest measured
// voltage. Where it does, an n or a Jo that the curve cannot tell is one of a
// pair that trades against the other, not a diode missing from the curve.
bool DiodeShows(const std::vector<SweepSample>& ascending, const FitVector& x, double T, double rmse) {
  const SweepSample& top = ascending.back();
  const exact::Cell cell = SolverCellFromFit(x, T);
  const exact::Real d = top.V - static_cast<exact::Real>(top.I) * cell.Rs;
  double gradient[SingleDiodeDimension];
  EquationGradient(x, cell, d, top.I, exact::JunctionAt(cell, d), gradient);
  return std::isfinite(gradient[LogSaturationCurrentX]) && std::fabs(gradient[LogSaturationCurrentX]) > rmse;
}

// The coordinate of each fitted parameter, in FittedParameter order.
constexpr int CoordinateOf[FittedParameterCount] = {PhotocurrentX, SeriesResistanceX, ShuntConductanceX, IdealityX,
                                                    LogSaturationCurrentX};

std::string NamesOfCoordinates(const std::vector<int>& coordinates) {
  std::string names;
  for (std::size_t i = 0; i < coordinates.size(); ++i) {
    const int* p = std::find(std::begin(CoordinateOf), std::end(CoordinateOf), coordinates[i]);
    names += (i == 0 ? "" : i + 1 == coordinates.size() ? " and " : ", ") +
             FittedParameterName(static_cast<FittedParameter>(p - std::begin(CoordinateOf)));
  }
  return names;
}

// Why a parameter is not determined. Each reason holds whatever its value:
// an interval that reaches zero ("may be zero"), a direction the curve does
// not see at all (the parameters that trade along it), no diode in sight.
std::string UndeterminedReason(FittedParameter parameter, bool diodeShows, const std::vector<int>& tradesWith) {
  const bool pair = tradesWith.size() == 1;
  if (parameter == FittedParameter::n || parameter == FittedParameter::Jo) {
    const bool other = pair && tradesWith[0] == CoordinateOf[static_cast<int>(
                                                  parameter == FittedParameter::n ? FittedParameter::Jo : FittedParameter::n)];
    if (!diodeShows) return "the curve shows no diode above the noise";
    if (tradesWith.empty() || other) {
      return parameter == FittedParameter::n
                 ? "n trades against Jo within the noise: the curve fixes the diode's current, not each of them"
                 : "Jo trades against n within the noise: the curve fixes the diode's current, not each of them";
    }
  }
  if (!tradesWith.empty()) {
    return FittedParameterName(parameter) + " trades against " + NamesOfCoordinates(tradesWith) +
           ": the curve fixes only their combination";
  }
  switch (parameter) {
    case FittedParameter::Rs: return "the series resistance may be zero within the noise";
    case FittedParameter::Rsh: return "the shunt current at open circuit is below the noise";
    case FittedParameter::Jph: return "the photocurrent may be zero within the noise";
    case FittedParameter::n:
    case FittedParameter::Jo: break;
  }
  return {};
}

// The photocurrent held at zero by its bound while the curve pulls it lower:
// the curve carries forward current at short circuit.
constexpr const char* NegativePhotocurrentNote =
    "the curve wants a negative photocurrent, which no cell has: held at 0; a second diode (--diodes=2) or a "
    "current of the other sign (--measured-current) may explain the curve";

// Residuals far above the curve's own noise that change sign in long waves
// show a shape the single diode does not have.
std::string ShapeNote(const Residuals& atMinimum, std::size_t points, double rmse, double noise, double span) {
  if (!(rmse > BadFitFactor * noise) || !(rmse > NegligibleMisfitShare * span)) return {};
  std::size_t changes = 0;
  for (std::size_t i = 1; i < points; ++i) {
    changes += (atMinimum.Values[i] < 0) != (atMinimum.Values[i - 1] < 0);
  }
  if (changes >= FewestSignChangeShare * static_cast<double>(points)) return {};
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.3g", rmse / noise);
  return std::string("the residuals are ") + ratio +
         " times the curve's noise and change sign at " + std::to_string(changes) + " of " + std::to_string(points) +
         " points: the single diode misses the curve's shape; a second diode (--diodes=2) may explain it";
}

}  // namespace

std::string FittedParameterName(FittedParameter parameter) {
  switch (parameter) {
    case FittedParameter::Jph: return "Jph";
    case FittedParameter::Rs: return "Rs";
    case FittedParameter::Rsh: return "Rsh";
    case FittedParameter::n: return "n";
    case FittedParameter::Jo: return "Jo";
  }
  return {};
}

// n enters the model only through the thermal voltage Ns*n*k*T/q, so a module
// fits as one cell at Ns times its temperature, and that cell's n is the
// module's n per cell.
FitResult FitModule(const std::vector<SweepSample>& points, double S, double T, double Ns,
                    const HeldParameters& held, Weights weights) {
  if (!IsCellsInSeries(Ns)) throw EFitError("Ns must be a whole number of cells from 1 to 2048");
  if (Ns == 1) return FitCell(points, S, T, held, weights);
  if (!(std::isfinite(T) && T > 0)) return FitCell(points, S, T, held, weights);  // the error names T as given
  FitResult fit = FitCell(points, S, T * Ns, held, weights);
  fit.Cell.T = T;
  fit.Cell.Ns = Ns;
  return fit;
}

std::optional<FittedParameter> FindFittedParameter(std::string_view name) {
  for (int p = 0; p < FittedParameterCount; ++p) {
    if (FittedParameterName(static_cast<FittedParameter>(p)) == name) return static_cast<FittedParameter>(p);
  }
  return std::nullopt;
}

FitResult FitCell(const std::vector<SweepSample>& measured, double S, double T, const HeldParameters& held,
                  Weights weights) {
  Validate(measured, S, T, weights);
  // The sums of squares depend on the order of their terms in the last digits,
  // and so may the fit of noisy points: ascending V, points of equal V in the
  // order given, makes the fit of a file's points and of the chart's (which
  // keeps them so) the same.
  std::vector<SweepSample> points = measured;
  std::stable_sort(points.begin(), points.end(),
                   [](const SweepSample& a, const SweepSample& b) { return a.V < b.V; });
  const HeldCoordinates heldX = CoordinatesHeld(held, S);
  const LeastSquaresProblem implicit =
      Problem(Holding(ImplicitEquationResiduals(points, T, Weights::Absolute), heldX));
  const LeastSquaresProblem exact = Problem(Holding(CurrentResiduals(points, T, Weights::Absolute), heldX));
  const std::vector<SweepSample> distinct = DistinctVoltagePoints(points);
  const double count = static_cast<double>(points.size());
  const double noise = PointNoise(distinct);

  const std::optional<CurveFeatures> features = FindCurveFeatures(points);
  std::optional<SolverSummary> best;
  if (features) best = FitFrom(WithHeld(StartFromFeatures(*features, T), heldX), implicit, exact);
  const bool bad = !best || !best->Converged() ||
                   std::sqrt(static_cast<double>(best->SumOfSquares) / count) > BadFitFactor * noise;
  if (bad) {
    for (const FitVector& start : GlobalStarts(points, T, SeriesCeiling(distinct, features), FallbackStarts)) {
      const std::optional<SolverSummary> found = FitFrom(WithHeld(start, heldX), implicit, exact);
      if (found && (!best || found->SumOfSquares < best->SumOfSquares)) best = found;
    }
  }
  if (!best) throw EFitError("no single-diode cell reproduces the curve: from every start the model's current overflows or has no value at some of its voltages");

  // The weighted fit starts at the absolute one's minimum, near its own.
  LeastSquaresProblem objective = exact;
  if (weights != Weights::Absolute) {
    objective = Problem(Holding(CurrentResiduals(points, T, weights), heldX));
    std::optional<SolverSummary> weighted = MinimiseSumOfSquares(objective, best->X, {ExactIterations});
    if (!weighted) {
      const LeastSquaresProblem rough = Problem(Holding(ImplicitEquationResiduals(points, T, weights), heldX));
      weighted = FitFrom(best->X, rough, objective);
    }
    if (!weighted) {
      throw EFitError("no single-diode cell reproduces the curve under " + WeightsName(weights) +
                      " weights: the model's current takes the other sign than the measured one at some voltage");
    }
    best = weighted;
  }

  FitResult result;
  result.Cell = CellFromFit(best->X, S, T);
  // The held values as given, not as their coordinates turn back (1 / (1 / Rsh)).
  constexpr double CellParameters::*FittedMembers[FittedParameterCount] = {
      &CellParameters::Jph, &CellParameters::Rs, &CellParameters::Rsh, &CellParameters::n, &CellParameters::Jo};
  for (int p = 0; p < FittedParameterCount; ++p) {
    if (held[p]) result.Cell.*FittedMembers[p] = *held[p];
  }
  result.Stop = best->Reason;
  result.Weighting = weights;
  const double sumOfSquares = static_cast<double>(best->SumOfSquares);
  result.WeightedRmse = std::sqrt(sumOfSquares / count);
  Residuals atMinimum;
  objective.Residuals(best->X, atMinimum);
  Residuals currents = atMinimum;
  if (weights != Weights::Absolute) exact.Residuals(best->X, currents);
  long double currentSquares = 0;
  for (std::size_t i = 0; i < points.size(); ++i) currentSquares += static_cast<long double>(currents.Values[i]) * currents.Values[i];
  result.Rmse = static_cast<double>(std::sqrt(currentSquares / count));

  const int heldCount = static_cast<int>(std::count_if(
      heldX.begin(), heldX.end(), [](const std::optional<double>& h) { return h.has_value(); }));
  const int freedom = static_cast<int>(points.size()) - (SingleDiodeDimension - heldCount);
  result.HasIntervals = freedom > 0;
  const double variance = result.HasIntervals ? sumOfSquares / freedom : std::numeric_limits<double>::quiet_NaN();
  const CoordinateErrors errors = StandardErrors(atMinimum, SingleDiodeDimension, variance);
  FitVector halfWidths(SingleDiodeDimension);
  for (int j = 0; j < SingleDiodeDimension; ++j) {
    halfWidths[j] = result.HasIntervals ? StudentT95(freedom) * errors.Errors[j] : 0;
  }
  result.Estimates = Estimates(best->X, halfWidths, S);
  if (!result.HasIntervals) {
    for (ParameterEstimate& e : result.Estimates) {
      e.Low = e.High = std::numeric_limits<double>::quiet_NaN();
      e.Determined = std::isfinite(e.Value);
    }
  }
  const bool diodeShows = DiodeShows(points, best->X, T, result.Rmse);
  dense::Matrix curvature;
  dense::Vector gradient;
  dense::NormalEquations(atMinimum.Jacobian, SingleDiodeDimension, atMinimum.Values, curvature, gradient);
  for (int p = 0; p < FittedParameterCount; ++p) {
    ParameterEstimate& e = result.Estimates[p];
    const int coordinate = CoordinateOf[p];
    if (held[p]) {
      e = ParameterEstimate{*held[p], std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::quiet_NaN(), true, HeldNote, true};
    } else if (p == static_cast<int>(FittedParameter::Jph) && best->X[coordinate] == 0 && gradient[coordinate] > 0) {
      e.Determined = false;
      e.Note = NegativePhotocurrentNote;
    } else if (!e.Determined) {
      e.Note = UndeterminedReason(static_cast<FittedParameter>(p), diodeShows, errors.TradesWith[coordinate]);
    }
  }
  const auto [lowest, highest] = std::minmax_element(
      points.begin(), points.end(), [](const SweepSample& a, const SweepSample& b) { return a.I < b.I; });
  result.ModelNote = ShapeNote(currents, points.size(), result.Rmse, noise, highest->I - lowest->I);
  return result;
}

}  // namespace ivcurve
