#pragma once

// Newton steps in extended precision that finish a root from an estimate in
// double with a single evaluation where the estimate is good, instead of the
// three or more a bracket needs (its two ends, then a step to confirm the
// last one). Whether a step has finished is decided by a bound on its own
// error, from a bound on the function's second derivative near the point.

#include <cmath>
#include <limits>
#include <optional>

#include "core/exact_root.h"

namespace ivcurve::exact {

// A function's value and slope at a point, and a bound on the magnitude of
// its second derivative anywhere within two steps of the point, provided
// that the step is at most the caller's reach long.
struct Polishing {
  Real Value;
  Real Slope;
  double CurvatureBound;
};

// Newton steps allowed before the caller falls back on its bracket.
constexpr int MaxPolishSteps = 3;
// A step has finished when its error bound is below this fraction of the
// result: a unit roundoff of the extended format, far below what the
// rounding of the result to double can show.
constexpr double PolishTolerance = std::numeric_limits<Real>::epsilon() / 2;

// The root of f from estimate, or none where the steps do not settle (an
// estimate that is not finite, or too far from the root): the caller's
// bracket decides then. f(x) gives a Polishing at x; reach is the longest
// step for which its curvature bounds hold.
//
// Why one step suffices: with s = -f(x)/f'(x) and L bounding |f''| within
// 2|s| of x, Kantorovich's theorem gives, where L*|s|/|f'(x)| <= 1/2, a root
// rho within 2|s| of x (the root: the callers' functions are monotone). By
// Taylor's theorem f(x) + f'(x)*(rho - x) equals -f''(xi)*(rho - x)^2/2, so
//   |rho - (x + s)| <= L*(rho - x)^2/(2|f'(x)|) <= 2*L*s^2/|f'(x)|.
// From a double estimate within 1e-15 of the root's size that is 1e-30 of it
// or less, far below PolishTolerance. The value of f carries the rounding
// noise of its evaluation, which moves the step, and so the result, by that
// noise over the slope: as close to the root as any extended-precision
// evaluation can tell.
template <typename Function>
std::optional<Real> PolishedRoot(const Function& f, double reach, Real estimate) {
  Real x = estimate;
  for (int i = 0; i < MaxPolishSteps; ++i) {
    const Polishing p = f(x);
    const Real step = -p.Value / p.Slope;
    const double s = std::fabs(static_cast<double>(step));
    const double slope = std::fabs(static_cast<double>(p.Slope));
    const Real next = x + step;
    // Written as !(...) so that a NaN anywhere gives up.
    if (!(s <= reach && p.CurvatureBound * s <= slope / 2)) return std::nullopt;
    if (2 * p.CurvatureBound * s * s <= PolishTolerance * slope * std::fabs(static_cast<double>(next))) return next;
    x = next;
  }
  return std::nullopt;
}

}  // namespace ivcurve::exact
