#include "module/bishop_cell.h"

#include <cmath>

#include "core/errors.h"

namespace ivcurve::pvmodule {
namespace {

constexpr Real Infinity = std::numeric_limits<Real>::infinity();
// Doublings of a step from the start, or halvings of the way to a bound,
// before a bracket search gives up: enough to pass the whole extended range
// (2^16384) from the smallest double (2^-1074).
constexpr int MaxExpansions = 16384 + 1074 + 64;

// The diode voltages between which the cell's terms are real.
Real LowestDiodeVoltage(const BishopCell& c) { return c.BreakdownFactor > 0 ? c.BreakdownVoltage : -Infinity; }
Real HighestDiodeVoltage(const BishopCell& c) { return c.D2MuTau > 0 ? c.NsVbi : Infinity; }

// The current and its slope along vd, with the limits at the domain's ends
// (the breakdown current grows without bound, the recombination current too)
// for a vd rounded onto or past them.
exact::Sample CurrentSample(const BishopCell& c, Real vd) {
  if (vd <= LowestDiodeVoltage(c)) return exact::Sample{Infinity, -Infinity};
  if (vd >= HighestDiodeVoltage(c)) return exact::Sample{-Infinity, -Infinity};
  const BishopPoint p = BishopAt(c, vd);
  return exact::Sample{p.Current, p.CurrentSlope};
}

// A root of the falling function f on the open interval (lo, hi), from start
// inside it: steps from start double (towards an infinite end) or halve the
// way left to a finite end until f changes sign, and FindRoot finishes in that
// bracket. Raises EInvalidParameter naming name and value where f keeps its
// sign up to the end.
template <typename Function>
Real FallingRoot(const Function& f, Real lo, Real hi, Real start, Real scale, const char* name, double value) {
  const exact::Sample atStart = f(start);
  if (atStart.Value == 0) return start;
  const bool rising = atStart.Value > 0;  // the root lies above start
  const Real end = rising ? hi : lo;
  Real inner = start;
  exact::Sample atInner = atStart;
  for (int k = 1; k <= MaxExpansions; ++k) {
    const Real x = std::isfinite(end) ? end - std::ldexp(end - start, -k) : start + (rising ? 1 : -1) * std::ldexp(scale, k);
    if (x == end || !std::isfinite(x)) break;
    const exact::Sample atX = f(x);
    if (std::isnan(atX.Value)) break;
    if ((atX.Value > 0) != rising || atX.Value == 0) {
      return exact::FindRoot(f, inner, atInner, x, atX);
    }
    inner = x;
    atInner = atX;
  }
  exact::Require(false, name, value);
  return start;
}

// The diode voltage at which the cell carries the generated current I.
Real DiodeVoltageAt(const BishopCell& c, double I) {
  const auto carried = [&](Real vd) {
    const exact::Sample s = CurrentSample(c, vd);
    return exact::Sample{s.Value - I, s.Slope};
  };
  return FallingRoot(carried, LowestDiodeVoltage(c), HighestDiodeVoltage(c), 0, c.NNsVth, "current", I);
}

// The generated current at terminal voltage V in extended precision: the
// root in I of r(I) = i(V + I*Rs) - I, which falls as I rises.
Real ExtendedCurrentAt(const BishopCell& c, double V) {
  const Real lo = LowestDiodeVoltage(c);
  const Real hi = HighestDiodeVoltage(c);
  if (c.Rs == 0) {
    exact::Require(V > lo && V < hi, "voltage", V);
    return BishopAt(c, V).Current;
  }
  const Real lowest = (lo - V) / c.Rs;
  const Real highest = (hi - V) / c.Rs;
  const Real scale = c.NNsVth / c.Rs;
  Real start = 0;
  if (!(lowest < 0 && highest > 0)) {
    start = std::isfinite(lowest) && std::isfinite(highest) ? lowest + (highest - lowest) / 2
            : std::isfinite(lowest)                          ? lowest + std::max(scale, std::fabs(lowest))
                                                             : highest - std::max(scale, std::fabs(highest));
  }
  const auto residual = [&](Real I) {
    const exact::Sample s = CurrentSample(c, V + I * c.Rs);
    return exact::Sample{s.Value - I, c.Rs * s.Slope - 1};
  };
  return FallingRoot(residual, lowest, highest, start, scale, "voltage", V);
}

}  // namespace

BishopCell ValidatedBishopCell(double photocurrent, double saturationCurrent, double resistanceSeries,
                               double resistanceShunt, double nNsVth, double d2mutau, double NsVbi,
                               double breakdownFactor, double breakdownVoltage, double breakdownExponent) {
  // Written as !(...) failures so that a NaN never passes.
  exact::Require(std::isfinite(photocurrent), "photocurrent", photocurrent);
  exact::Require(std::isfinite(saturationCurrent) && saturationCurrent >= 0, "saturation_current", saturationCurrent);
  exact::Require(std::isfinite(resistanceSeries) && resistanceSeries >= 0, "resistance_series", resistanceSeries);
  exact::Require(resistanceShunt > 0, "resistance_shunt", resistanceShunt);
  exact::Require(std::isfinite(nNsVth) && nNsVth > 0, "nNsVth", nNsVth);
  exact::Require(std::isfinite(d2mutau) && d2mutau >= 0, "d2mutau", d2mutau);
  exact::Require(NsVbi > 0, "NsVbi", NsVbi);
  exact::Require(std::isfinite(breakdownFactor) && breakdownFactor >= 0, "breakdown_factor", breakdownFactor);
  exact::Require(std::isfinite(breakdownVoltage) && breakdownVoltage < 0, "breakdown_voltage", breakdownVoltage);
  exact::Require(std::isfinite(breakdownExponent), "breakdown_exponent", breakdownExponent);
  BishopCell c;
  c.Iph = photocurrent;
  c.I0 = saturationCurrent;
  c.Rs = resistanceSeries;
  c.Gsh = 1 / static_cast<Real>(resistanceShunt);
  c.NNsVth = nNsVth;
  c.D2MuTau = d2mutau;
  c.NsVbi = NsVbi;
  c.BreakdownFactor = breakdownFactor;
  c.BreakdownVoltage = breakdownVoltage;
  c.BreakdownExponent = breakdownExponent;
  return c;
}

BishopPoint BishopAt(const BishopCell& c, Real vd) {
  exact::Require(vd > LowestDiodeVoltage(c) && vd < HighestDiodeVoltage(c), "diode_voltage", static_cast<double>(vd));
  const Real diode = c.I0 * (std::expm1(vd / c.NNsVth) + 1);  // I0*exp(vd/nNsVth)
  Real current = c.Iph - (diode - c.I0) - vd * c.Gsh;
  Real slope = -diode / c.NNsVth - c.Gsh;
  Real curvature = -diode / (c.NNsVth * c.NNsVth);
  if (c.D2MuTau > 0) {
    const Real gap = c.NsVbi - vd;
    const Real recombination = c.Iph * c.D2MuTau / gap;
    current -= recombination;
    slope -= recombination / gap;
    curvature -= 2 * recombination / (gap * gap);
  }
  if (c.BreakdownFactor > 0) {
    // b = a*Gsh*vd*B^-m with B = 1 - vd/Vbr; b' = a*Gsh*(B^-m + vd*m/Vbr*B^(-m-1)),
    // b'' = a*Gsh*(2*m/Vbr*B^(-m-1) + vd*m*(m+1)/Vbr^2*B^(-m-2)).
    const Real m = c.BreakdownExponent;
    const Real vbr = c.BreakdownVoltage;
    const Real base = 1 - vd / vbr;
    const Real power = std::pow(base, -m);
    const Real scale = c.BreakdownFactor * c.Gsh;
    current -= scale * vd * power;
    slope -= scale * (power + vd * m / vbr * power / base);
    curvature -= scale * (2 * m / vbr * power / base + vd * m * (m + 1) / (vbr * vbr) * power / (base * base));
  }
  return BishopPoint{current, vd - current * c.Rs, slope, curvature};
}

double BishopCurrent(const BishopCell& c, double V) {
  exact::Require(std::isfinite(V), "voltage", V);
  return exact::Narrowed(ExtendedCurrentAt(c, V));
}

double BishopVoltage(const BishopCell& c, double I) {
  exact::Require(std::isfinite(I), "current", I);
  return exact::Narrowed(DiodeVoltageAt(c, I) - I * c.Rs);
}

BishopPowerPoint BishopMaxPower(const BishopCell& c) {
  if (!(CurrentSample(c, 0).Value > 0)) throw ENoOpenCircuitVoltage();
  const Real shortCircuit = ExtendedCurrentAt(c, 0) * c.Rs;  // vd where V = 0
  const Real openCircuit = DiodeVoltageAt(c, 0);
  // p = v*i along vd: p' = v'*i + v*i', p'' = v''*i + 2*v'*i' + v*i'', with
  // v' = 1 - Rs*i' and v'' = -Rs*i''. p' > 0 at short circuit (v = 0) and
  // p' < 0 at open circuit (i = 0).
  const auto powerSlope = [&](Real vd) {
    const BishopPoint p = BishopAt(c, vd);
    const Real dv = 1 - c.Rs * p.CurrentSlope;
    return exact::Sample{dv * p.Current + p.Voltage * p.CurrentSlope,
                         -c.Rs * p.CurrentCurvature * p.Current + 2 * dv * p.CurrentSlope + p.Voltage * p.CurrentCurvature};
  };
  const Real vd = shortCircuit < openCircuit ? exact::FindRoot(powerSlope, shortCircuit, openCircuit) : openCircuit;
  const BishopPoint p = BishopAt(c, vd);
  return BishopPowerPoint{exact::Narrowed(p.Current), exact::Narrowed(p.Voltage), exact::Narrowed(p.Current * p.Voltage)};
}

}  // namespace ivcurve::pvmodule
