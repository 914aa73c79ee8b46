#pragma once

// The pieces of the exact solver that the fast path, the figures and the tests
// share: the cell in extended precision, its junction, the bracketed root
// finder and the bracketed current. The bracketed current depends on nothing
// but the cell and the voltage, so it is what the fast path falls back on
// where rounding noise leaves it no certain answer.

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/cell_model.h"

namespace ivcurve::exact {

using Real = long double;

// The cell in the quantities the equation uses, all in extended precision.
struct Cell {
  Real Iph;  // A, photocurrent
  Real I0;   // A, saturation current
  Real Rs;   // Ohm
  Real Gsh;  // S, shunt conductance 1/Rsh (0 for an infinite shunt)
  Real Vt;   // V, thermal voltage Ns*n*k*T/q
};

// Raises EInvalidParameter naming field and value unless inDomain.
void Require(bool inDomain, const char* field, double value);

// The cell, or EInvalidParameter for the first field outside the domain.
Cell ValidatedCell(const CellParameters& p);

// A cell given in the equation's own terms, as the fit moves it, or
// EInvalidParameter for the first quantity outside the domain (named "Iph",
// "I0", "Rs", "Gsh", "Vt"): all finite, I0, Rs and Gsh at or above zero, Vt
// above zero.
Cell ValidatedCell(const Cell& c);

// What flows through the junction at junction voltage d: the current
// h(d) = I0*(exp(d/Vt) - 1) - Iph + d*Gsh (the cell current, forward positive),
// its conductance g = dh/dd and g' = dg/dd.
struct Junction {
  Real Current;
  Real Conductance;
  Real ConductanceSlope;
};

Junction JunctionAt(const Cell& c, Real d);

// A function value and its derivative.
struct Sample {
  Real Value;
  Real Slope;
};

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

// The root of f between a and b, where f changes sign, by Newton steps kept
// inside the shrinking bracket, with a bisection whenever a step would leave
// it or is longer than half the step before. f maps Real to Sample; fa and fb
// are its samples at a and b.
template <typename Function>
Real FindRoot(const Function& f, Real a, Sample fa, Real b, Sample fb) {
  if (fa.Value == 0) return a;
  if (fb.Value == 0) return b;
  const Real stepA = std::fabs(fa.Value / fa.Slope);
  const Real stepB = std::fabs(fb.Value / fb.Slope);
  // Both ends on one side: the root lies within rounding of one of them.
  if ((fa.Value < 0) == (fb.Value < 0)) return stepA < stepB ? a : b;

  Real below = fa.Value < 0 ? a : b;  // f < 0 here
  Real above = fa.Value < 0 ? b : a;  // f > 0 here
  // Start where Newton has the shorter way to go.
  Real x = stepA < stepB ? a : b;
  Sample fx = stepA < stepB ? fa : fb;
  Real step = std::fabs(b - a);
  for (int i = 0; i < MaxRootIterations; ++i) {
    const Real newton = x - fx.Value / fx.Slope;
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

template <typename Function>
Real FindRoot(const Function& f, Real a, Real b) {
  const Sample fa = f(a);
  const Sample fb = f(b);
  return FindRoot(f, a, fa, b, fb);
}

// The junction voltage at open circuit lies between 0 and this bound (+infinity
// for a cell without diode or shunt); OpenCircuitSample gives the junction
// current there, whose root it is.
Real OpenCircuitBound(const Cell& c);
Sample OpenCircuitSample(const Cell& c, Real d);

// The junction voltage d at which the cell carries current I, h(d) = I, by
// FindRoot between 0 and the voltage at which the diode alone, or the shunt
// alone, would carry I + Iph. Raises EInvalidParameter naming I where no
// voltage gives I: a reverse current beyond what the diode can carry (I0)
// without a shunt, or any other current without diode and shunt.
Real JunctionVoltage(const Cell& c, Real I);

// The cell current at terminal voltage V, by FindRoot on a bracket that
// depends only on the cell and V.
Real BracketedCurrent(const Cell& c, Real V);

// value as a double; EOverflow beyond the double range.
double Narrowed(Real value);

}  // namespace ivcurve::exact
