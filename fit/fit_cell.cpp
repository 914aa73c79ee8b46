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
// A two-diode fit starts from the single diode's fit and this many of its own grid's best points.
constexpr std::size_t TwoDiodeGridStarts = 2;
// The second diode of the start from the single diode's fit carries this
// share of the first's current at the top of the curve.
constexpr double SecondDiodeStartShare = 0.01;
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
using HeldCoordinates = std::array<std::optional<double>, TwoDiodeDimension>;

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
  // Each diode's ideality and saturation current density.
  const auto diode = [&](FittedParameter ideality, int idealityX, FittedParameter density, int logCurrentX) {
    if (const auto n = given(ideality)) {
      if (!(std::isfinite(*n) && *n >= LowestFitIdeality)) refuse(FittedParameterName(ideality).c_str(), "positive", *n);
      x[idealityX] = *n;
    }
    if (const auto jo = given(density)) {
      if (!(std::isfinite(*jo) && *jo > 0)) refuse(FittedParameterName(density).c_str(), "positive", *jo);
      x[logCurrentX] = std::log(*jo * S);
    }
  };
  diode(FittedParameter::n, IdealityX, FittedParameter::Jo, LogSaturationCurrentX);
  diode(FittedParameter::n2, SecondIdealityX, FittedParameter::Jo2, LogSecondSaturationCurrentX);
  return x;
}

FitVector WithHeld(FitVector x, const HeldCoordinates& held) {
  for (std::size_t j = 0; j < x.size(); ++j) {
    if (held[j]) x[j] = *held[j];
  }
  return x;
}

// The residuals with the held coordinates put in, and for each of them one
// more residual x_j - held_j of slope 1, which keeps the damped normal matrix
// positive definite. As every start holds the value and no other residual
// depends on x_j, its gradient, its coupling to the others and so its step are
// exactly zero: x_j never moves, and the extra residual adds nothing to the
// sum. So the extra residuals need no values: their rows alone are put into
// the normal equations, in place of the held columns' own.
ResidualFunction Holding(ResidualFunction inner, const HeldCoordinates& held) {
  if (std::none_of(held.begin(), held.end(), [](const std::optional<double>& h) { return h.has_value(); })) {
    return inner;
  }
  return [inner = std::move(inner), held](const FitVector& x, Residuals& r) {
    if (!inner(WithHeld(x, held), r)) return false;
    const int dimension = static_cast<int>(x.size());
    for (int j = 0; j < dimension; ++j) {
      if (!held[j]) continue;
      for (int k = 0; k < dimension; ++k) r.Curvature(j, k) = r.Curvature(k, j) = 0;
      r.Curvature(j, j) = 1;
      r.Gradient[j] = x[j] - *held[j];
    }
    return true;
  };
}

// The domain of a fit of that many diodes, a held coordinate pinned at its
// value even where that lies outside (a held n2 of 3, say).
LeastSquaresProblem Problem(ResidualFunction residuals, int diodes, const HeldCoordinates& held) {
  LeastSquaresProblem problem{std::move(residuals), FitLowerBounds(diodes), FitUpperBounds(diodes)};
  for (int j = 0; j < problem.Dimension(); ++j) {
    if (held[j]) problem.Lower[j] = problem.Upper[j] = *held[j];
  }
  return problem;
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

// Jo = exp(ln I0)/S: the interval is asymmetric, and its relative width is
// the half-width in ln I0.
ParameterEstimate LogEstimate(double logValue, double logHalf, double S) {
  return ParameterEstimate{std::exp(logValue) / S, std::exp(logValue - logHalf) / S, std::exp(logValue + logHalf) / S,
                           logHalf < 1};
}

std::vector<ParameterEstimate> Estimates(const FitVector& x, const FitVector& halfWidths, double S) {
  std::vector<ParameterEstimate> e(x.size() == TwoDiodeDimension ? AllFittedParameterCount : FittedParameterCount);
  e[static_cast<int>(FittedParameter::Jph)] = LinearEstimate(x[PhotocurrentX], halfWidths[PhotocurrentX], S);
  e[static_cast<int>(FittedParameter::Rs)] = LinearEstimate(x[SeriesResistanceX], halfWidths[SeriesResistanceX], 1);
  e[static_cast<int>(FittedParameter::n)] = LinearEstimate(x[IdealityX], halfWidths[IdealityX], 1);
  // Rsh = 1/Gsh: an interval of Gsh that reaches zero leaves the shunt unbounded.
  const ParameterEstimate g = LinearEstimate(x[ShuntConductanceX], halfWidths[ShuntConductanceX], 1);
  e[static_cast<int>(FittedParameter::Rsh)] =
      ParameterEstimate{1 / g.Value, 1 / g.High, g.Low > 0 ? 1 / g.Low : Infinity, g.Determined};
  e[static_cast<int>(FittedParameter::Jo)] =
      LogEstimate(x[LogSaturationCurrentX], halfWidths[LogSaturationCurrentX], S);
  if (x.size() == TwoDiodeDimension) {
    e[static_cast<int>(FittedParameter::n2)] = LinearEstimate(x[SecondIdealityX], halfWidths[SecondIdealityX], 1);
    e[static_cast<int>(FittedParameter::Jo2)] =
        LogEstimate(x[LogSecondSaturationCurrentX], halfWidths[LogSecondSaturationCurrentX], S);
  }
  return e;
}

// Whether the fitted diode carries more than the noise at the highest measured
// voltage. Where it does, an n or a Jo that the curve cannot tell is one of a
// pair that trades against the other, not a diode missing from the curve.
bool DiodeShows(const std::vector<SweepSample>& ascending, const FitVector& x, double T, double rmse) {
  const SweepSample& top = ascending.back();
  const exact::Cell cell = SolverCellFromFit(x, T);
  const exact::Real d = top.V - static_cast<exact::Real>(top.I) * cell.Rs;
  std::vector<double> gradient(x.size());
  EquationGradient(x, cell, d, top.I, exact::JunctionAt(cell, d), gradient.data());
  return std::isfinite(gradient[LogSaturationCurrentX]) && std::fabs(gradient[LogSaturationCurrentX]) > rmse;
}

// The coordinate of each fitted parameter, in FittedParameter order.
constexpr int CoordinateOf[AllFittedParameterCount] = {
    PhotocurrentX, SeriesResistanceX, ShuntConductanceX, IdealityX, LogSaturationCurrentX,
    SecondIdealityX, LogSecondSaturationCurrentX};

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
    case FittedParameter::n2:
    case FittedParameter::Jo2: return "the noise leaves the second diode's share of the current open";
  }
  return {};
}

// The photocurrent held at zero by its bound while the curve pulls it lower:
// the curve carries forward current at short circuit.
constexpr const char* NegativePhotocurrentNote =
    "the curve wants a negative photocurrent, which no cell has: held at 0; a second diode (--diodes=2) or a "
    "current of the other sign (--measured-current) may explain the curve";

// How many times the residuals, in the order of the voltages, change sign.
std::size_t SignChanges(const std::vector<double>& residuals, std::size_t points) {
  std::size_t changes = 0;
  for (std::size_t i = 1; i < points; ++i) changes += (residuals[i] < 0) != (residuals[i - 1] < 0);
  return changes;
}

// Residuals that change sign at few points run in long waves: the model
// misses the curve's shape, whatever the noise.
bool RunsInWaves(const std::vector<double>& residuals, std::size_t points) {
  return SignChanges(residuals, points) < FewestSignChangeShare * static_cast<double>(points);
}

// Residuals far above the curve's own noise that run in long waves show a
// shape the single diode does not have.
std::string ShapeNote(const std::vector<double>& residuals, std::size_t points, double rmse, double noise, double span) {
  if (!(rmse > BadFitFactor * noise) || !(rmse > NegligibleMisfitShare * span)) return {};
  if (!RunsInWaves(residuals, points)) return {};
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.3g", rmse / noise);
  return std::string("the residuals are ") + ratio + " times the curve's noise and change sign at " +
         std::to_string(SignChanges(residuals, points)) + " of " + std::to_string(points) +
         " points: the single diode misses the curve's shape; a second diode (--diodes=2) may explain it";
}

// The coordinates that a bound of the domain stops while the curve pulls them
// clearly past it (a photocurrent below zero, an ideality beyond 1 to 2 of a
// two-diode fit): the Gauss-Newton step at the minimum would take them out by
// more than their own interval's half-width t * sigma. Rounding's pull on a
// coordinate that sits on its bound by right (a dark curve's Jph) is far less.
std::vector<bool> StoppedByDomain(const Residuals& atMinimum, const FitVector& x, const LeastSquaresProblem& domain,
                                  const HeldCoordinates& held, double variance, double t) {
  const int dimension = static_cast<int>(x.size());
  std::vector<bool> stopped(dimension, false);
  dense::Vector step = atMinimum.Gradient;
  for (dense::Real& g : step) g = -g;
  if (!dense::SolveCholesky(atMinimum.Curvature, step)) return stopped;
  const CoordinateErrors errors = StandardErrors(atMinimum.Curvature, variance);
  for (int j = 0; j < dimension; ++j) {
    const bool bounded = j == PhotocurrentX || (dimension == TwoDiodeDimension && (j == IdealityX || j == SecondIdealityX));
    const bool out = (x[j] == domain.Lower[j] && step[j] < 0) || (x[j] == domain.Upper[j] && step[j] > 0);
    const double reach = std::fabs(static_cast<double>(step[j]));
    stopped[j] = bounded && !held[j] && out && !(reach <= t * errors.Errors[j]);
  }
  return stopped;
}

}  // namespace

std::string FittedParameterName(FittedParameter parameter) {
  switch (parameter) {
    case FittedParameter::Jph: return "Jph";
    case FittedParameter::Rs: return "Rs";
    case FittedParameter::Rsh: return "Rsh";
    case FittedParameter::n: return "n";
    case FittedParameter::Jo: return "Jo";
    case FittedParameter::n2: return "n2";
    case FittedParameter::Jo2: return "Jo2";
  }
  return {};
}

// n enters the model only through the thermal voltage Ns*n*k*T/q, so a module
// fits as one cell at Ns times its temperature, and other constants as the
// tool's at T*(k/q)/(k'/q'); that cell's n is the module's n per cell. With
// the tool's constants the factor is Ns exactly.
FitResult FitModule(const std::vector<SweepSample>& points, double S, double T, double Ns,
                    const HeldParameters& held, Weights weights, int diodes, const PhysicalConstants& constants) {
  if (!IsCellsInSeries(Ns)) throw EFitError("Ns must be a whole number of cells from 1 to 2048");
  // the error names T as given
  if (!(std::isfinite(T) && T > 0)) return FitCell(points, S, T, held, weights, diodes);
  const double toolVolts = ToolConstants.Boltzmann / ToolConstants.Charge;  // V/K
  const double volts = constants.Boltzmann / constants.Charge;              // V/K
  FitResult fit = FitCell(points, S, T * (Ns * (volts / toolVolts)), held, weights, diodes);
  fit.Cell.T = T;
  fit.Cell.Ns = Ns;
  fit.Cell.Constants = constants;
  return fit;
}

std::optional<FittedParameter> FindFittedParameter(std::string_view name) {
  for (int p = 0; p < AllFittedParameterCount; ++p) {
    if (FittedParameterName(static_cast<FittedParameter>(p)) == name) return static_cast<FittedParameter>(p);
  }
  return std::nullopt;
}

FitResult FitCell(const std::vector<SweepSample>& measured, double S, double T, const HeldParameters& held,
                  Weights weights, int diodes) {
  if (diodes != 1 && diodes != 2) throw EFitError("the fit takes one diode or two, not " + std::to_string(diodes));
  for (const FittedParameter second : {FittedParameter::n2, FittedParameter::Jo2}) {
    if (diodes == 1 && held[static_cast<int>(second)]) {
      throw EFitError("a single-diode fit has no " + FittedParameterName(second) +
                      " to hold: fit two diodes (--diodes=2) to hold it");
    }
  }
  Validate(measured, S, T, weights);
  // The sums of squares depend on the order of their terms in the last digits,
  // and so may the fit of noisy points: ascending V, points of equal V in the
  // order given, makes the fit of a file's points and of the chart's (which
  // keeps them so) the same. Points already in that order (a sweep from low to
  // high) are taken as they are, without a copy.
  const auto lower = [](const SweepSample& a, const SweepSample& b) { return a.V < b.V; };
  std::vector<SweepSample> sorted;
  const bool ascending = std::is_sorted(measured.begin(), measured.end(), lower);
  if (!ascending) {
    sorted = measured;
    std::stable_sort(sorted.begin(), sorted.end(), lower);
  }
  const std::vector<SweepSample>& points = ascending ? measured : sorted;
  const HeldCoordinates heldX = CoordinatesHeld(held, S);
  const auto problem = [&](ResidualFunction residuals, int modelDiodes) {
    return Problem(Holding(std::move(residuals), heldX), modelDiodes, heldX);
  };
  const LeastSquaresProblem implicit = problem(ImplicitEquationResiduals(points, T, Weights::Absolute), 1);
  LeastSquaresProblem exact = problem(CurrentResiduals(points, T, Weights::Absolute), 1);
  const double count = static_cast<double>(points.size());
  const std::optional<CurveFeatures> features = FindCurveFeatures(points);
  // What the fit needs of the curve's distinct voltages, which are let go: a
  // copy of the points as large as the curve itself.
  double noise, seriesCeiling;
  {
    const std::vector<SweepSample> distinct = DistinctVoltagePoints(points);
    noise = PointNoise(distinct);
    seriesCeiling = SeriesCeiling(distinct, features);
  }
  std::optional<SolverSummary> best;
  if (features) best = FitFrom(WithHeld(StartFromFeatures(*features, T), heldX), implicit, exact);
  const bool bad = !best || !best->Converged() ||
                   std::sqrt(static_cast<double>(best->SumOfSquares) / count) > BadFitFactor * noise;
  if (bad) {
    for (const FitVector& start : GlobalStarts(points, T, seriesCeiling, FallbackStarts)) {
      const std::optional<SolverSummary> found = FitFrom(WithHeld(start, heldX), implicit, exact);
      if (found && (!best || found->SumOfSquares < best->SumOfSquares)) best = found;
    }
  }
  if (!best) throw EFitError("no single-diode cell reproduces the curve: from every start the model's current overflows or has no value at some of its voltages");

  // A weighted fit starts at the absolute one's minimum, near its own; a log
  // one by way of the relative one, whose residual the model has everywhere.
  LeastSquaresProblem objectiveOne = problem(CurrentResiduals(points, T, weights), 1);
  if (weights != Weights::Absolute) {
    std::optional<SolverSummary> weighted = MinimiseSumOfSquares(objectiveOne, best->X, {ExactIterations});
    if (!weighted && weights == Weights::Log) {
      const LeastSquaresProblem relative = problem(CurrentResiduals(points, T, Weights::Relative), 1);
      if (const auto between = MinimiseSumOfSquares(relative, best->X, {ExactIterations})) {
        weighted = MinimiseSumOfSquares(objectiveOne, between->X, {ExactIterations});
      }
    }
    if (!weighted) weighted = FitFrom(best->X, problem(ImplicitEquationResiduals(points, T, weights), 1), objectiveOne);
    if (!weighted) {
      throw EFitError("no single-diode cell reproduces the curve under " + WeightsName(weights) +
                      " weights: the model's current takes the other sign than the measured one at some voltage");
    }
    best = weighted;
  }

  // Each problem of the exact current keeps its last solution at every point
  // (residuals.h): a problem done with is let go, and the absolute one is kept
  // only to tell a weighted fit's currents.
  LeastSquaresProblem objective = std::move(objectiveOne);
  LeastSquaresProblem absolute = weights != Weights::Absolute ? std::move(exact) : LeastSquaresProblem{};
  exact = {};
  if (diodes == 2) {
    // The single diode's cell with a second diode of n2 = 2 beside it, small
    // against the first at the top of the curve, and the grid's best starts.
    objective = problem(CurrentResiduals(points, T, weights), 2);
    absolute = problem(CurrentResiduals(points, T, Weights::Absolute), 2);
    const LeastSquaresProblem implicitTwo = problem(ImplicitEquationResiduals(points, T, weights), 2);
    FitVector fromSingle = best->X;
    const double topJunction = points.back().V - points.back().I * fromSingle[SeriesResistanceX];
    const double n = std::clamp(fromSingle[IdealityX], LowestJunctionIdeality, HighestJunctionIdeality);
    fromSingle[IdealityX] = n;
    fromSingle.push_back(fromSingle[LogSaturationCurrentX] + std::log(SecondDiodeStartShare) +
                         topJunction / static_cast<double>(exact::ThermalVoltage(n, 1, T, ToolConstants)) -
                         topJunction / static_cast<double>(exact::ThermalVoltage(HighestJunctionIdeality, 1, T, ToolConstants)));
    fromSingle.push_back(HighestJunctionIdeality);
    std::vector<double> scale(points.size(), 1);
    for (std::size_t i = 0; weights != Weights::Absolute && i < points.size(); ++i) scale[i] = 1 / std::fabs(points[i].I);
    // The start from the single diode's fit lies nearer the exact minimum than
    // the implicit equation's does, and goes straight to the exact current.
    // Where it ends badly (not converged, or residuals in long waves) the
    // grid's best starts follow, by the implicit equation as a single diode's do.
    std::optional<SolverSummary> bestTwo = MinimiseSumOfSquares(objective, WithHeld(fromSingle, heldX), {ExactIterations});
    Residuals atBest;
    const bool endsBadly = !bestTwo || !bestTwo->Converged() || !objective.Residuals(bestTwo->X, atBest) ||
                           RunsInWaves(atBest.Values, points.size());
    if (endsBadly) {
      for (const FitVector& start : TwoDiodeStarts(points, scale, T, seriesCeiling, TwoDiodeGridStarts)) {
        const std::optional<SolverSummary> found = FitFrom(WithHeld(start, heldX), implicitTwo, objective);
        if (found && (!bestTwo || found->SumOfSquares < bestTwo->SumOfSquares)) bestTwo = found;
      }
    }
    if (!bestTwo) throw EFitError("no two-diode cell reproduces the curve: from every start the model's current overflows or has no value at some of its voltages");
    best = bestTwo;
  }

  const int dimension = DimensionOf(diodes);
  const int fittedCount = FittedCountOf(diodes);
  FitResult result;
  result.Diodes = diodes;
  result.Cell = CellFromFit(best->X, S, T);
  // The held values as given, not as their coordinates turn back (1 / (1 / Rsh)).
  constexpr double CellParameters::*FittedMembers[AllFittedParameterCount] = {
      &CellParameters::Jph, &CellParameters::Rs,  &CellParameters::Rsh, &CellParameters::n,
      &CellParameters::Jo,  &CellParameters::n2, &CellParameters::Jo2};
  for (int p = 0; p < fittedCount; ++p) {
    if (held[p]) result.Cell.*FittedMembers[p] = *held[p];
  }
  result.Stop = best->Reason;
  result.Weighting = weights;
  const double sumOfSquares = static_cast<double>(best->SumOfSquares);
  result.WeightedRmse = std::sqrt(sumOfSquares / count);
  Residuals atMinimum;
  objective.Residuals(best->X, atMinimum);
  Residuals atMinimumAbsolute;
  if (weights != Weights::Absolute) absolute.Residuals(best->X, atMinimumAbsolute);
  const std::vector<double>& currents = weights != Weights::Absolute ? atMinimumAbsolute.Values : atMinimum.Values;
  long double currentSquares = 0;
  for (std::size_t i = 0; i < points.size(); ++i) currentSquares += static_cast<long double>(currents[i]) * currents[i];
  result.Rmse = static_cast<double>(std::sqrt(currentSquares / count));

  int heldCount = 0;
  for (int j = 0; j < dimension; ++j) heldCount += heldX[j] ? 1 : 0;
  const int freedom = static_cast<int>(points.size()) - (dimension - heldCount);
  result.HasIntervals = freedom > 0;
  const double variance = result.HasIntervals ? sumOfSquares / freedom : std::numeric_limits<double>::quiet_NaN();
  const double t = result.HasIntervals ? StudentT95(freedom) : 0;
  const std::vector<bool> stopped = StoppedByDomain(atMinimum, best->X, Problem(nullptr, diodes, heldX), heldX,
                                                    variance, t);
  // A coordinate stopped counts as held for the others' intervals: its column
  // of the Jacobian taken out.
  dense::Matrix unstopped = atMinimum.Curvature;
  int stoppedCount = 0;
  for (int j = 0; j < dimension; ++j) {
    stoppedCount += stopped[j] ? 1 : 0;
    for (int k = 0; stopped[j] && k < dimension; ++k) unstopped(j, k) = unstopped(k, j) = 0;
  }
  const int openFreedom = freedom + stoppedCount;
  const double openVariance = result.HasIntervals ? sumOfSquares / openFreedom : variance;
  const CoordinateErrors errors = StandardErrors(unstopped, openVariance);
  FitVector halfWidths(dimension);
  for (int j = 0; j < dimension; ++j) {
    halfWidths[j] = result.HasIntervals ? StudentT95(openFreedom) * errors.Errors[j] : 0;
  }
  result.Estimates = Estimates(best->X, halfWidths, S);
  if (!result.HasIntervals) {
    for (ParameterEstimate& e : result.Estimates) {
      e.Low = e.High = std::numeric_limits<double>::quiet_NaN();
      e.Determined = std::isfinite(e.Value);
    }
  }
  const bool diodeShows = DiodeShows(points, best->X, T, result.Rmse);
  for (int p = 0; p < fittedCount; ++p) {
    ParameterEstimate& e = result.Estimates[p];
    const int coordinate = CoordinateOf[p];
    if (held[p]) {
      e = ParameterEstimate{*held[p], std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::quiet_NaN(), true, HeldNote, true};
    } else if (stopped[coordinate]) {
      e.Low = e.High = std::numeric_limits<double>::quiet_NaN();
      e.Determined = false;
      e.Note = coordinate == PhotocurrentX
                   ? NegativePhotocurrentNote
                   : "held at " + NumberText(best->X[coordinate]) +
                         " by the range 1 to 2 of a junction's ideality: the curve pulls it further";
    } else if (!e.Determined) {
      e.Note = UndeterminedReason(static_cast<FittedParameter>(p), diodeShows, errors.TradesWith[coordinate]);
    }
  }
  if (diodes == 1) {
    const auto [lowest, highest] = std::minmax_element(
        points.begin(), points.end(), [](const SweepSample& a, const SweepSample& b) { return a.I < b.I; });
    result.ModelNote = ShapeNote(currents, points.size(), result.Rmse, noise, highest->I - lowest->I);
  }
  return result;
}

}  // namespace ivcurve
