#include "core/exact_general.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/errors.h"
#include "core/figures_of_merit.h"

namespace ivcurve::exact {
namespace {

constexpr double Undefined = std::numeric_limits<double>::quiet_NaN();

bool Inside(const JunctionDomain& domain, Real d) { return d > domain.Low && d < domain.High; }

// The rising root of the function that sample(d) gives in the arithmetic of
// d's type: estimated in double, where each step costs a fraction of an
// extended one, then finished by Newton steps in extended precision; where
// they do not settle, RisingRoot in extended precision from start.
template <typename SampleAt>
std::optional<Real> RisingRootFrom(const SampleAt& sample, const JunctionDomain& domain, Real start, Real scale) {
  const auto extended = [&](Real d) { return sample(d); };
  const auto estimate = [&](double d) { return sample(d); };
  const std::optional<double> rough =
      RisingRoot(estimate, static_cast<double>(domain.Low), static_cast<double>(domain.High),
                 static_cast<double>(start), static_cast<double>(scale));
  if (rough) {
    if (const std::optional<Real> root = FinishedRoot(extended, *rough, domain.Low, domain.High)) return root;
  }
  return RisingRoot(extended, domain.Low, domain.High, start, scale);
}

// h(d) - I.
struct Carried {
  const Cell& C;
  Real I;
  template <typename Number>
  SampleOf<Number> operator()(Number d) const {
    const JunctionOf<Number> j = JunctionAt(C, d);
    return SampleOf<Number>{j.Current - static_cast<Number>(I), j.Conductance};
  }
};

// d + Rs*h(d) - V, the terminal voltage's excess over V.
struct Terminal {
  const Cell& C;
  Real V;
  template <typename Number>
  SampleOf<Number> operator()(Number d) const {
    const JunctionOf<Number> j = JunctionAt(C, d);
    const Number Rs = static_cast<Number>(C.Rs);
    return SampleOf<Number>{d + Rs * j.Current - static_cast<Number>(V), 1 + Rs * j.Conductance};
  }
};

// The power -V*h along d: its slope is -Q with Q = h*(1 + Rs*h') + h'*V,
// Q' = 2*h'*(1 + Rs*h') + h''*(V + Rs*h), negative at short circuit
// (h < 0, V = 0) and positive at open circuit (h = 0, h'*Voc > 0).
struct PowerSlope {
  const Cell& C;
  template <typename Number>
  SampleOf<Number> operator()(Number d) const {
    const JunctionOf<Number> j = JunctionAt(C, d);
    const Number Rs = static_cast<Number>(C.Rs);
    const Number V = d + Rs * j.Current;
    const Number spread = 1 + Rs * j.Conductance;
    return SampleOf<Number>{j.Current * spread + j.Conductance * V,
                            2 * j.Conductance * spread + j.ConductanceSlope * (V + Rs * j.Current)};
  }
};

}  // namespace

CurvePoint GeneralPointAt(const Cell& c, Real V) {
  const JunctionDomain domain = DomainOf(c);
  if (c.Rs == 0) {
    Require(Inside(domain, V), "V", static_cast<double>(V));
    return CurvePoint{V, JunctionAt(c, V).Current};
  }
  // V(d) = d + Rs*h(d) rises from -infinity to +infinity across the domain
  // (d itself at an infinite end, the pole of h at a finite one), so the
  // root always exists. Started where the cell would carry -Iph, the root
  // wherever the photocurrent dominates.
  const Real photoJunction = V + c.Rs * c.Iph;
  const Real start = Inside(domain, photoJunction) ? photoJunction : Inside(domain, V) ? V : 0;
  const std::optional<Real> d = RisingRootFrom(Terminal{c, V}, domain, start, c.Vt);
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
  const std::optional<Real> d = RisingRootFrom(Carried{c, I}, DomainOf(c), 0, c.Vt);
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
  // Started where the first diode alone would carry the photocurrent, near
  // the root while that diode dominates at open circuit.
  const JunctionDomain domain = DomainOf(c);
  const Real firstDiodeVoc = c.I0 > 0 ? c.Vt * std::log1p(c.Iph / c.I0) : 0;
  const std::optional<Real> openJunction =
      RisingRootFrom(Carried{c, 0}, domain, Inside(domain, firstDiodeVoc) ? firstDiodeVoc : 0, c.Vt);
  if (!openJunction) throw ENoOpenCircuitVoltage();
  const Real voc = *openJunction;
  const CurvePoint sc = GeneralPointAt(c, 0);

  const PowerSlope powerSlope{c};
  const double mpEstimate = FindRoot(powerSlope, static_cast<double>(sc.Junction), static_cast<double>(voc));
  const std::optional<Real> finished = FinishedRoot(powerSlope, mpEstimate, sc.Junction, voc);
  const Real mpJunction = finished ? *finished : FindRoot(powerSlope, sc.Junction, voc);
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
