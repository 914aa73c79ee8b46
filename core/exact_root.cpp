#include "core/exact_root.h"

#include <cstdio>
#include <string>

#include "core/checked_float.h"
#include "core/errors.h"

namespace ivcurve::exact {
namespace {

// The current cap on the junction voltage assumes the diode carries this
// multiple of the most it can, so that the cap lies clearly past the root.
constexpr Real DiodeCapMargin = 2;

std::string ValueText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

}  // namespace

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
  Require(IsCellsInSeries(p.Ns), "Ns", p.Ns);
  const Real S = p.S;
  // n*Ns is exact in extended precision (a whole Ns below 2^11 times a
  // 53-bit n), so a module's thermal voltage is as exact as a cell's.
  return Cell{p.Jph * S, p.Jo * S, p.Rs, 1 / static_cast<Real>(p.Rsh),
              static_cast<Real>(p.n) * p.Ns * BoltzmannConstant * p.T / ElementaryCharge};
}

Cell ValidatedCell(const Cell& c) {
  Require(std::isfinite(c.Iph), "Iph", static_cast<double>(c.Iph));
  Require(std::isfinite(c.I0) && c.I0 >= 0, "I0", static_cast<double>(c.I0));
  Require(std::isfinite(c.Rs) && c.Rs >= 0, "Rs", static_cast<double>(c.Rs));
  Require(std::isfinite(c.Gsh) && c.Gsh >= 0, "Gsh", static_cast<double>(c.Gsh));
  Require(std::isfinite(c.Vt) && c.Vt > 0, "Vt", static_cast<double>(c.Vt));
  return c;
}

Junction JunctionAt(const Cell& c, Real d) {
  if (c.I0 == 0) return Junction{d * c.Gsh - c.Iph, c.Gsh, 0};
  const Real grown = std::expm1(d / c.Vt);
  const Real diodeConductance = c.I0 * (grown + 1) / c.Vt;
  return Junction{c.I0 * grown - c.Iph + d * c.Gsh, diodeConductance + c.Gsh,
                  diodeConductance / c.Vt};
}

Real OpenCircuitBound(const Cell& c) {
  // At open circuit no current flows through Rs, so the junction voltage is
  // Voc itself. It lies below the voltage at which the diode alone, or the
  // shunt alone, would carry the whole photocurrent.
  return std::min(c.I0 == 0 ? std::numeric_limits<Real>::infinity() : c.Vt * std::log1p(c.Iph / c.I0),
                  c.Iph / c.Gsh);
}

Sample OpenCircuitSample(const Cell& c, Real d) {
  const Junction j = JunctionAt(c, d);
  return Sample{j.Current, j.Conductance};
}

// The diode alone carries t at Vt*log1p(t/I0), the shunt alone at t/Gsh, and
// at either the other path adds a current of the same sign as t: the root lies
// between 0 and the one nearer 0. Where a path cannot carry t its voltage is
// infinite; where neither can, there is no root.
Real JunctionVoltage(const Cell& c, Real I) {
  constexpr Real Infinity = std::numeric_limits<Real>::infinity();
  const Real t = I + c.Iph;
  if (t == 0) return 0;
  const Real diodeVoltage = c.I0 > 0 && t > -c.I0 ? c.Vt * std::log1p(t / c.I0) : (t > 0 ? Infinity : -Infinity);
  const Real shuntVoltage = c.Gsh > 0 ? t / c.Gsh : (t > 0 ? Infinity : -Infinity);
  const Real bound = t > 0 ? std::min(diodeVoltage, shuntVoltage) : std::max(diodeVoltage, shuntVoltage);
  Require(std::isfinite(bound), "I", static_cast<double>(I));
  const auto carried = [&](Real d) {
    const Junction j = JunctionAt(c, d);
    return Sample{j.Current - I, j.Conductance};
  };
  return FindRoot(carried, std::min(bound, Real{0}), std::max(bound, Real{0}));
}

Real BracketedCurrent(const Cell& c, Real V) {
  if (c.Rs == 0) return JunctionAt(c, V).Current;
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
    return Sample{j.Current - I, -(1 + c.Rs * j.Conductance)};
  };
  return FindRoot(residual, zeroJunctionCurrent, farEnd);
}

double Narrowed(Real value) {
  if (!std::isfinite(value)) throw EOverflow();
  return ToDouble(Extended(value));
}

}  // namespace ivcurve::exact
