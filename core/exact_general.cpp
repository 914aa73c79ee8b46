#include "core/exact_general.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/figures_of_merit.h"

namespace ivcurve::exact {
namespace {

constexpr double Undefined = std::numeric_limits<double>::quiet_NaN();

Sample CarriedSample(const Cell& c, Real d, Real I) {
  const Junction j = JunctionAt(c, d);
  return Sample{j.Current - I, j.Conductance};
}

bool Inside(const JunctionDomain& domain, Real d) { return d > domain.Low && d < domain.High; }

}  // namespace

CurvePoint GeneralPointAt(const Cell& c, Real V) {
  const JunctionDomain domain = DomainOf(c);
  if (c.Rs == 0) {
    Require(Inside(domain, V), "V", static_cast<double>(V));
    return CurvePoint{V, JunctionAt(c, V).Current};
  }
  // V(d) = d + Rs*h(d) rises from -infinity to +infinity across the domain
  // (d itself at an infinite end, the pole of h at a finite one), so the
  // root always exists. Started at V, where it lies within Rs*|h(V)|.
  const auto terminal = [&](Real d) {
    const Junction j = JunctionAt(c, d);
    return Sample{d + c.Rs * j.Current - V, 1 + c.Rs * j.Conductance};
  };
  const std::optional<Real> d = RisingRoot(terminal, domain.Low, domain.High, Inside(domain, V) ? V : 0, c.Vt);
  Require(d.has_value(), "V", static_cast<double>(V));
  // The root in d leaves the current h(d) off by h' times d's rounding; one
  // Newton step on R(I) = h(V - I*Rs) - I brings it to R's own noise over
  // its slope, as near as an extended evaluation can tell.
  Real I = JunctionAt(c, *d).Current;
  const Real polishedJunction = V - I * c.Rs;
  if (Inside(domain, polishedJunction)) {
    const Junction j = JunctionAt(c, polishedJunction);
    I += (j.Current - I) / (1 + c.Rs * j.Conductance);
  }
  return CurvePoint{V - I * c.Rs, I};
}

Real GeneralCurrent(const Cell& c, Real V) { return GeneralPointAt(c, V).Current; }

Real GeneralJunctionVoltage(const Cell& c, Real I) {
  const JunctionDomain domain = DomainOf(c);
  const std::optional<Real> d =
      RisingRoot([&](Real v) { return CarriedSample(c, v, I); }, domain.Low, domain.High, 0, c.Vt);
  Require(d.has_value(), "I", static_cast<double>(I));
  return *d;
}

ExactFigures GeneralFigures(const Cell& c, Real area, double irradiance) {
  if (c.Iph == 0) {
    // The dark cell rests at the origin, as the single-diode one does.
    const double Rsc = Narrowed(c.Rs + 1 / JunctionAt(c, Real{0}).Conductance);
    return ExactFigures{0, 0, 0, 0, 0, Undefined, Undefined, -Rsc, Rsc, 0, 0};
  }
  if (!(c.Iph > 0)) throw ENoOpenCircuitVoltage();
  const JunctionDomain domain = DomainOf(c);
  const std::optional<Real> openJunction =
      RisingRoot([&](Real d) { return CarriedSample(c, d, 0); }, domain.Low, domain.High, 0, c.Vt);
  if (!openJunction) throw ENoOpenCircuitVoltage();
  const Real voc = *openJunction;
  const CurvePoint sc = GeneralPointAt(c, 0);

  // The power -V*h along d: its slope is -Q with Q = h*(1 + Rs*h') + h'*V,
  // Q' = 2*h'*(1 + Rs*h') + h''*(V + Rs*h), negative at short circuit
  // (h < 0, V = 0) and positive at open circuit (h = 0, h'*Voc > 0).
  const auto powerSlope = [&](Real d) {
    const Junction j = JunctionAt(c, d);
    const Real V = d + c.Rs * j.Current;
    const Real spread = 1 + c.Rs * j.Conductance;
    return Sample{j.Current * spread + j.Conductance * V,
                  2 * j.Conductance * spread + j.ConductanceSlope * (V + c.Rs * j.Current)};
  };
  const Real mpJunction = FindRoot(powerSlope, sc.Junction, voc);
  const Real mpCurrent = JunctionAt(c, mpJunction).Current;
  const Real vmp = mpJunction + c.Rs * mpCurrent;
  const Real pmax = -vmp * mpCurrent;

  ExactFigures f;
  f.Isc = Narrowed(-sc.Current);
  f.Voc = Narrowed(voc);
  f.Pmax = Narrowed(pmax);
  f.Vmp = Narrowed(vmp);
  f.Imp = Narrowed(-mpCurrent);
  f.FF = Narrowed(pmax / (-sc.Current * voc));
  f.Efficiency = Narrowed(pmax / IncidentPowerDensityOf(irradiance) / area * 100);
  f.Roc = Narrowed(-(c.Rs + 1 / JunctionAt(c, voc).Conductance));
  f.Rsc = Narrowed(c.Rs + 1 / JunctionAt(c, sc.Junction).Conductance);
  f.Ix = Narrowed(-GeneralCurrent(c, voc / 2));
  f.Ixx = Narrowed(-GeneralCurrent(c, (voc + vmp) / 2));
  return f;
}

}  // namespace ivcurve::exact
