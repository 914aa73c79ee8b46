#include "core/exact_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/checked_float.h"
#include "core/errors.h"
#include "core/figures_of_merit.h"

namespace ivcurve {
namespace {

using Real = long double;

// A Newton step this small against its point has converged beyond what a
// double can show (the extended format's epsilon is 2^-63).
constexpr Real RelativeResolution = 4 * std::numeric_limits<Real>::epsilon();
// Below the smallest double no step can change the rounded result.
constexpr Real AbsoluteResolution = std::numeric_limits<double>::denorm_min();
// Every iteration halves the bracket or takes a Newton step at most half the
// one before, so this many shrink any extended-range interval (2^16384 wide)
// down to AbsoluteResolution (2^-1074) twice over. Newton ends long before.
constexpr int MaxRootIterations = 2 * (16384 + 1074 + 64);
// The current cap on the junction voltage assumes the diode carries this
// multiple of the most it can, so that the cap lies clearly past the root.
constexpr Real DiodeCapMargin = 2;

// The cell in the quantities the equation uses, all in extended precision.
struct Cell {
  Real Iph;  // A, photocurrent
  Real I0;   // A, saturation current
  Real Rs;   // Ohm
  Real Gsh;  // S, shunt conductance 1/Rsh (0 for an infinite shunt)
  Real Vt;   // V, thermal voltage n*k*T/q
};

std::string ValueText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

void Require(bool inDomain, const char* field, double value) {
  if (!inDomain) throw EInvalidParameter(field, ValueText(value));
}

Cell ValidatedCell(const CellParameters& p) {
  // Written as !(...) failures so that a NaN never passes.
  Require(std::isfinite(p.S) && p.S >= 0, "S", p.S);
  Require(std::isfinite(p.Jph), "Jph", p.Jph);
  Require(std::isfinite(p.Rs) && p.Rs >= 0, "Rs", p.Rs);
  Require(p.Rsh > 0, "Rsh", p.Rsh);
  Require(std::isfinite(p.n) && p.n > 0, "n", p.n);
  Require(std::isfinite(p.T) && p.T > 0, "T", p.T);
  Require(std::isfinite(p.Jo) && p.Jo >= 0, "Jo", p.Jo);
  const Real S = p.S;
  return Cell{p.Jph * S, p.Jo * S, p.Rs, 1 / static_cast<Real>(p.Rsh),
              static_cast<Real>(p.n) * BoltzmannConstant * p.T / ElementaryCharge};
}

// What flows through the junction at junction voltage d: the current
// h(d) = I0*(exp(d/Vt) - 1) - Iph + d*Gsh (the cell current, forward positive),
// its conductance g = dh/dd and g' = dg/dd.
struct Junction {
  Real current;
  Real conductance;
  Real conductanceSlope;
};

Junction JunctionAt(const Cell& c, Real d) {
  if (c.I0 == 0) return Junction{d * c.Gsh - c.Iph, c.Gsh, 0};
  const Real grown = std::expm1(d / c.Vt);
  const Real diodeConductance = c.I0 * (grown + 1) / c.Vt;
  return Junction{c.I0 * grown - c.Iph + d * c.Gsh, diodeConductance + c.Gsh,
                  diodeConductance / c.Vt};
}

struct Sample {
  Real value;
  Real slope;
};

Real Resolution(Real x) { return std::max(RelativeResolution * std::fabs(x), AbsoluteResolution); }

// The root of f between a and b, where f changes sign, by Newton steps kept
// inside the shrinking bracket, with a bisection whenever a step would leave
// it or is longer than half the step before.
template <typename Function>
Real FindRoot(const Function& f, Real a, Real b) {
  const Sample fa = f(a);
  const Sample fb = f(b);
  if (fa.value == 0) return a;
  if (fb.value == 0) return b;
  const Real stepA = std::fabs(fa.value / fa.slope);
  const Real stepB = std::fabs(fb.value / fb.slope);
  // Both ends on one side: the root lies within rounding of one of them.
  if ((fa.value < 0) == (fb.value < 0)) return stepA < stepB ? a : b;

  Real below = fa.value < 0 ? a : b;  // f < 0 here
  Real above = fa.value < 0 ? b : a;  // f > 0 here
  // Start where Newton has the shorter way to go.
  Real x = stepA < stepB ? a : b;
  Sample fx = stepA < stepB ? fa : fb;
  Real step = std::fabs(b - a);
  for (int i = 0; i < MaxRootIterations; ++i) {
    const Real newton = x - fx.value / fx.slope;
    const bool inside = (newton - below) * (newton - above) < 0;
    if (inside && 2 * std::fabs(fx.value) <= std::fabs(step * fx.slope)) {
      step = std::fabs(newton - x);
      x = newton;
    } else {
      step = std::fabs(above - below) / 2;
      x = below + (above - below) / 2;
    }
    if (step <= Resolution(x)) return x;
    fx = f(x);
    if (fx.value == 0) return x;
    (fx.value < 0 ? below : above) = x;
  }
  return x;
}

// The cell current at terminal voltage V.
Real CurrentAt(const Cell& c, Real V) {
  if (c.Rs == 0) return JunctionAt(c, V).current;
  // Without the diode the current would be linearCurrent, at the junction
  // voltage dLinear. The diode's current has the sign of d, so the true d lies
  // between 0 (current V/Rs) and dLinear. Both ends are computed directly, not
  // as differences, so that a root next to either end keeps its sign.
  const Real linearCurrent = (V * c.Gsh - c.Iph) / (1 + c.Rs * c.Gsh);
  if (c.I0 == 0) return linearCurrent;
  const Real zeroJunctionCurrent = V / c.Rs;
  Real farEnd = linearCurrent;
  const Real dLinear = (V + c.Rs * c.Iph) / (1 + c.Rs * c.Gsh);
  if (dLinear > 0) {
    // The diode alone cannot carry more than V/Rs + Iph; a junction voltage
    // where it would carry more is past the root and keeps exp(d/Vt) far
    // below overflow.
    const Real dCap = c.Vt * std::log1p(DiodeCapMargin * (V / c.Rs + c.Iph) / c.I0);
    farEnd = std::max(linearCurrent, (V - dCap) / c.Rs);
  }
  const auto residual = [&](Real I) {
    const Junction j = JunctionAt(c, V - I * c.Rs);
    return Sample{j.current - I, -(1 + c.Rs * j.conductance)};
  };
  return FindRoot(residual, zeroJunctionCurrent, farEnd);
}

double Narrowed(Real value) {
  if (!std::isfinite(value)) throw EOverflow();
  return ToDouble(Extended(value));
}

}  // namespace

double ExactCurrent(const CellParameters& params, double V) {
  const Cell cell = ValidatedCell(params);
  Require(std::isfinite(V), "V", V);
  return Narrowed(CurrentAt(cell, V));
}

ExactFigures ComputeExactFigures(const CellParameters& params) {
  const Cell c = ValidatedCell(params);
  if (!(c.Iph > 0) || (c.I0 == 0 && c.Gsh == 0)) throw ENoOpenCircuit();

  // At open circuit no current flows through Rs, so the junction voltage is
  // Voc itself. It lies below the voltage at which the diode alone, or the
  // shunt alone, would carry the whole photocurrent.
  const Real vocBound = std::min(c.I0 == 0 ? std::numeric_limits<Real>::infinity()
                                           : c.Vt * std::log1p(c.Iph / c.I0),
                                 c.Iph / c.Gsh);
  const auto junctionCurrent = [&](Real d) {
    const Junction j = JunctionAt(c, d);
    return Sample{j.current, j.conductance};
  };
  const Real voc = FindRoot(junctionCurrent, 0, vocBound);

  const Real scCurrent = CurrentAt(c, 0);
  const Real dSc = -c.Rs * scCurrent;

  // dP/dV = -I - V*dI/dV with dI/dV = g/(1 + Rs*g), g the junction
  // conductance, and d2I/dV2 = g'/(1 + Rs*g)^3. P is concave for V > 0
  // (dI/dV > 0 and rising), so dP/dV falls through zero once between short
  // and open circuit. The search runs in V, not in the junction voltage: with
  // a large Rs the whole curve maps onto a sliver of junction voltages.
  const auto powerSlope = [&](Real V) {
    const Real I = CurrentAt(c, V);
    const Junction j = JunctionAt(c, V - I * c.Rs);
    const Real spread = 1 + c.Rs * j.conductance;
    const Real currentSlope = j.conductance / spread;
    const Real currentCurvature = j.conductanceSlope / (spread * spread * spread);
    return Sample{-I - V * currentSlope, -2 * currentSlope - V * currentCurvature};
  };
  const Real vmp = FindRoot(powerSlope, 0, voc);
  const Real mpCurrent = CurrentAt(c, vmp);
  const Real pmax = -vmp * mpCurrent;

  ExactFigures f;
  f.Isc = Narrowed(-scCurrent);
  f.Voc = Narrowed(voc);
  f.Pmax = Narrowed(pmax);
  f.Vmp = Narrowed(vmp);
  f.Imp = Narrowed(-mpCurrent);
  f.FF = Narrowed(pmax / (-scCurrent * voc));
  f.Efficiency = Narrowed(pmax / IncidentPowerDensity / params.S * 100);
  f.Roc = Narrowed(-(c.Rs + 1 / JunctionAt(c, voc).conductance));
  f.Rsc = Narrowed(c.Rs + 1 / JunctionAt(c, dSc).conductance);
  return f;
}

}  // namespace ivcurve
