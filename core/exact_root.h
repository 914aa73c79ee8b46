#pragma once

// The pieces of the exact solver that the fast path, the figures and the tests
// share: the cell in extended precision, its junction, the bracketed root
// finder and the bracketed current. The bracketed current depends on nothing
// but the cell and the voltage, so it is what the fast path falls back on
// where rounding noise leaves it no certain answer.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/cell_model.h"
#include "core/junction.h"

namespace ivcurve::exact {

// Raises EInvalidParameter naming field and value unless inDomain.
void Require(bool inDomain, const char* field, double value);

// The cell, or EInvalidParameter for the first field outside the domain
// (core/exact_curve.h), thermal voltages formed with params.Constants.
Cell ValidatedCell(const CellParameters& p);

// A cell given in the equation's own terms, as the fit moves it, or
// EInvalidParameter for the first quantity outside the domain, named as the
// member ("Iph", "I0", "Rs", "Gsh", "Vt", "I02", "Vt2", "D2MuTau", "NsVbi",
// "Abr", "NsVbr", "Mbr"): all finite but NsVbi, which may be +infinity; I0,
// Rs, Gsh, I02, D2MuTau and Abr at or above zero; Vt above zero, Vt2 too
// where I02 > 0; NsVbi above zero, NsVbr below, Mbr above; Iph at or above
// zero where the recombination term is on (below, the term would fall
// toward NsVbi and the curve fold back).
Cell ValidatedCell(const Cell& c);

// A function value and its derivative.
template <typename Number>
struct SampleOf {
  Number Value;
  Number Slope;
};
using Sample = SampleOf<Real>;

// A Newton step this small against its point has converged beyond what a
// double can show (the extended format's epsilon is 2^-63).
constexpr Real RelativeResolution = 4 * std::numeric_limits<Real>::epsilon();
// Below the smallest double no step can change the rounded result.
constexpr Real AbsoluteResolution = std::numeric_limits<double>::denorm_min();
// Every iteration halves the bracket or takes a Newton step at most half the
// one before, so this many shrink any extended-range interval (2^16384 wide)
// down to AbsoluteResolution (2^-1074) twice over. Newton ends long before.
constexpr int MaxRootIterations = 2 * (16384 + 1074 + 64);

inline Real Resolution(Real x) { return std::max(RelativeResolution * std::fabs(x), AbsoluteResolution); }

// In double the roots are estimates for the extended Newton steps of
// FinishedRoot, which take them from within NarrowHalfWidth (2^-30): a step
// of 2^-32 of the root leaves it inside, and finer steps would only chase
// the rounding noise of a double evaluation.
constexpr double EstimateResolution = 0x1p-32;
inline double Resolution(double x) {
  return std::max(EstimateResolution * std::fabs(x), std::numeric_limits<double>::denorm_min());
}

// The root of f between a and b, where f changes sign, by Newton steps kept
// inside the shrinking bracket, with a bisection whenever a step would leave
// it or is longer than half the step before. f maps Number to
// SampleOf<Number>; fa and fb are its samples at a and b. In Real the root is
// as exact as the extended format resolves it; in double, an estimate.
template <typename Function, typename Number>
Number FindRoot(const Function& f, Number a, SampleOf<Number> fa, Number b, SampleOf<Number> fb) {
  if (fa.Value == 0) return a;
  if (fb.Value == 0) return b;
  const Number stepA = std::fabs(fa.Value / fa.Slope);
  const Number stepB = std::fabs(fb.Value / fb.Slope);
  // Both ends on one side: the root lies within rounding of one of them.
  if ((fa.Value < 0) == (fb.Value < 0)) return stepA < stepB ? a : b;

  Number below = fa.Value < 0 ? a : b;  // f < 0 here
  Number above = fa.Value < 0 ? b : a;  // f > 0 here
  // Start where Newton has the shorter way to go.
  Number x = stepA < stepB ? a : b;
  SampleOf<Number> fx = stepA < stepB ? fa : fb;
  Number step = std::fabs(b - a);
  for (int i = 0; i < MaxRootIterations; ++i) {
    const Number newton = x - fx.Value / fx.Slope;
    // A step that rounds away leaves x the nearest the format can hold.
    if (newton == x) return x;
    const bool inside = (newton - below) * (newton - above) < 0;
    if (inside && 2 * std::fabs(fx.Value) <= std::fabs(step * fx.Slope)) {
      step = std::fabs(newton - x);
      x = newton;
    } else {
      step = std::fabs(above - below) / 2;
      x = below + (above - below) / 2;
    }
    if (step <= Resolution(x)) return x;
    fx = f(x);
    if (fx.Value == 0) return x;
    (fx.Value < 0 ? below : above) = x;
  }
  return x;
}

template <typename Function, typename Number>
Number FindRoot(const Function& f, Number a, Number b) {
  const SampleOf<Number> fa = f(a);
  const SampleOf<Number> fb = f(b);
  return FindRoot(f, a, fa, b, fb);
}

// The relative half width of the narrow bracket: far more than the error of
// an estimate in double (a few units in its last place, and the rounding of
// the cell to double), far less than the wide bracket of the cell.
constexpr Real NarrowHalfWidth = 0x1p-30L;

// The root of f from the narrow bracket around estimate, inside a..b, where f
// changes sign across it; none where it does not.
template <typename Function>
std::optional<Real> NarrowRoot(const Function& f, double estimate, Real a, Real b) {
  const Real halfWidth = NarrowHalfWidth * std::fabs(static_cast<Real>(estimate));
  const Real low = estimate - halfWidth;
  const Real high = estimate + halfWidth;
  if (!(std::isfinite(estimate) && low > a && high < b)) return std::nullopt;
  const Sample fLow = f(low);
  const Sample fHigh = f(high);
  if ((fLow.Value < 0) == (fHigh.Value < 0) || fLow.Value == 0 || fHigh.Value == 0) return std::nullopt;
  return FindRoot(f, low, fLow, high, fHigh);
}

// Newton steps in extended precision that may finish a root from a double
// estimate of it.
constexpr int MaxFinishingSteps = 4;

// The root of f from an estimate within NarrowHalfWidth of it, by Newton steps
// until one is within Resolution, as FindRoot ends; none where the first step
// is longer than that half width, a step is not at most half the one before,
// leaves a..b or the steps do not settle: the caller's bracket decides then.
template <typename Function>
std::optional<Real> FinishedRoot(const Function& f, double estimate, Real a, Real b) {
  Real x = estimate;
  Real longest = NarrowHalfWidth * std::fabs(x) + Resolution(x);
  for (int i = 0; i < MaxFinishingSteps; ++i) {
    const Sample s = f(x);
    if (s.Value == 0) return x;
    const Real step = std::fabs(s.Value / s.Slope);
    const Real next = x - s.Value / s.Slope;
    // Written as !(...) so that a NaN gives up.
    if (!(step <= longest && next > a && next < b)) return std::nullopt;
    if (step <= Resolution(next)) return next;
    longest = step / 2;
    x = next;
  }
  return std::nullopt;
}

// The root of f near estimate, from the narrow bracket around it when f changes
// sign across it, else from the wide bracket a..b.
template <typename Function>
Real RootNear(const Function& f, double estimate, Real a, Real b) {
  if (const std::optional<Real> root = NarrowRoot(f, estimate, a, b)) return *root;
  return FindRoot(f, a, b);
}

// The root of the rising function f inside the open interval (low, high)
// (either end may be infinite), bracketed by steps from start that double
// from twice the Newton step at start, or from scale where that step is not
// finite or points the wrong way (a step too short to move start only
// doubles), shrunk to halve the way to a finite end, then found by FindRoot;
// none where f keeps its sign up to the end (a bounded f).
template <typename Function, typename Number>
std::optional<Number> RisingRoot(const Function& f, Number low, Number high, Number start, Number scale) {
  const SampleOf<Number> fStart = f(start);
  if (fStart.Value == 0) return start;
  const bool up = fStart.Value < 0;
  const Number end = up ? high : low;
  Number near = start;
  SampleOf<Number> fNear = fStart;
  const Number newton = -2 * fStart.Value / fStart.Slope;
  Number step = std::isfinite(newton) && (newton > 0) == up ? newton : up ? scale : -scale;
  for (int i = 0; i < MaxRootIterations; ++i) {
    Number far = near + step;
    const bool pastEnd = up ? !(far < end) : !(far > end);
    if (pastEnd) far = near + (end - near) / 2;
    if (!std::isfinite(far) || (far == near && pastEnd)) return std::nullopt;
    if (far == near) {
      step *= 2;
      continue;
    }
    const SampleOf<Number> fFar = f(far);
    if (fFar.Value == 0) return far;
    if ((fFar.Value > 0) == up) return FindRoot(f, near, fNear, far, fFar);
    near = far;
    fNear = fFar;
    step *= 2;
  }
  return std::nullopt;
}

// The junction voltage at open circuit lies between 0 and this bound (+infinity
// for a cell without diode or shunt); OpenCircuitSample gives the junction
// current there, whose root it is.
Real OpenCircuitBound(const Cell& c);
Sample OpenCircuitSample(const Cell& c, Real d);

// The junction voltage d at which the cell carries current I, h(d) = I; the
// terminal voltage is d + I*Rs. For a single-diode cell by FindRoot between 0
// and the voltage at which the diode alone, or the shunt alone, would carry
// I + Iph; for the general cell by RisingRoot inside DomainOf(c)
// (exact_general.h). Raises EInvalidParameter naming I where no voltage gives
// I: a reverse current beyond what the diodes can carry without a shunt or
// breakdown, or any other current without diode and shunt.
Real JunctionVoltage(const Cell& c, Real I);

// The cell current at terminal voltage V, by FindRoot on a bracket that
// depends only on the cell and V (for the general cell, GeneralCurrent).
Real BracketedCurrent(const Cell& c, Real V);

// value as a double; EOverflow beyond the double range.
double Narrowed(Real value);

}  // namespace ivcurve::exact
