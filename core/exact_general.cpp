#include "core/exact_general.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>

#include "core/errors.h"
#include "core/exact_general_fast.h"
#include "core/exact_general_samples.h"
#include "core/figures_of_merit.h"

namespace ivcurve::exact {
namespace {

constexpr double Undefined = std::numeric_limits<double>::quiet_NaN();

// -dP/dV = I + V*I' along the terminal voltage, I' = g/(1 + Rs*g), with its
// slope 2*I' + V*I'', I'' = g'/(1 + Rs*g)^3: rising through zero at the
// maximum power point. Each sample solves a current, started from the
// junction voltage near the point.
struct PowerSlopeInVoltage {
  const Cell& C;
  Real Start;
  Sample operator()(Real V) const {
    const CurvePoint point = GeneralPointAt(C, V, Start);
    const Junction j = JunctionAt(C, point.Junction);
    const Real spread = 1 + C.Rs * j.Conductance;
    const Real slope = j.Conductance / spread;
    return Sample{point.Current + V * slope, 2 * slope + V * j.ConductanceSlope / (spread * spread * spread)};
  }
};

// The maximum power point's voltage d + Rs*h(d) keeps its last bits while
// the drop across Rs is at most this many times Vmp, and h(d) while Rs*h' is
// at most this: the extended format's 11 bits beyond a double's lose no more
// than 8 to the cancellation.
constexpr Real LosslessDropRatio = 0x1p8L;

}  // namespace

CurvePoint GeneralPointAt(const Cell& c, Real V, std::optional<Real> start) {
  const JunctionDomain domain = DomainOf(c);
  if (c.Rs == 0) {
    Require(Inside(domain, V), "V", static_cast<double>(V));
    return CurvePoint{V, JunctionAt(c, V).Current};
  }
  // V(d) = d + Rs*h(d) rises from -infinity to +infinity across the domain
  // (d itself at an infinite end, the pole of h at a finite one), so the
  // root always exists.
  const Real from = PointStart(c, domain, V, start);
  const CellPair cells(c);
  const std::optional<Real> d = RisingRootFrom(Excess{cells, Along::Voltage, V}, domain, from, c.Vt);
  Require(d.has_value(), "V", static_cast<double>(V));
  // The root in d leaves the current h(d) off by h' times d's rounding, and
  // (V - d)/Rs off by that rounding over Rs: the first is the nearer while
  // Rs*h' < 1. One Newton step on R(I) = h(V - I*Rs) - I then brings it to
  // R's own noise over its slope, as near as an extended evaluation can tell.
  const Junction atRoot = JunctionAt(c, *d);
  Real I = c.Rs * atRoot.Conductance < 1 ? atRoot.Current : (V - *d) / c.Rs;
  const Real polishedJunction = V - I * c.Rs;
  if (Inside(domain, polishedJunction)) {
    const Junction j = JunctionAt(c, polishedJunction);
    const Real polished = I + (j.Current - I) / (1 + c.Rs * j.Conductance);
    if (std::isfinite(polished)) I = polished;
  }
  return CurvePoint{V - I * c.Rs, I};
}

Real GeneralCurrent(const Cell& c, Real V) { return GeneralPointAt(c, V).Current; }

Real GeneralJunctionVoltage(const Cell& c, Real I) {
  const CellPair cells(c);
  const std::optional<Real> d = RisingRootFrom(Excess{cells, Along::Current, I}, DomainOf(c), 0, c.Vt);
  Require(d.has_value(), "I", static_cast<double>(I));
  return *d;
}

ExactFigures BracketedGeneralFigures(const Cell& c, Real area, double irradiance) {
  if (c.Iph == 0) {
    // The dark cell rests at the origin, as the single-diode one does.
    const double Rsc = Narrowed(c.Rs + 1 / JunctionAt(c, Real{0}).Conductance);
    return ExactFigures{0, 0, 0, 0, 0, Undefined, Undefined, -Rsc, Rsc, 0, 0};
  }
  if (!(c.Iph > 0)) throw ENoOpenCircuitVoltage();
  const CellPair cells(c);
  const JunctionDomain domain = DomainOf(c);
  const std::optional<Real> openJunction =
      RisingRootFrom(Excess{cells, Along::Current, 0}, domain, OpenCircuitStart(c, domain), c.Vt);
  if (!openJunction) throw ENoOpenCircuitVoltage();
  const Real voc = *openJunction;
  // At short circuit the junction voltage lies between 0 and Voc.
  const CurvePoint sc = GeneralPointAt(c, 0, std::min(c.Rs * c.Iph, voc));

  // Searched down from open circuit, where the power's slope bends upward
  // as the diodes open, so that the Newton steps that grow the bracket land
  // near the root.
  const PowerSlope powerSlope{cells};
  const double scEstimate = static_cast<double>(sc.Junction);
  const double vocEstimate = static_cast<double>(voc);
  const std::optional<double> mpRough =
      RisingRoot(powerSlope, scEstimate, vocEstimate, vocEstimate, static_cast<double>(c.Vt));
  const double mpEstimate = mpRough ? *mpRough : FindRoot(powerSlope, scEstimate, vocEstimate);
  const std::optional<Real> finished = FinishedRoot(powerSlope, mpEstimate, sc.Junction, voc);
  const Real mpJunction = finished ? *finished : FindRoot(powerSlope, sc.Junction, voc);
  const Junction mp = JunctionAt(c, mpJunction);
  Real mpCurrent = mp.Current;
  Real vmp = mpJunction + c.Rs * mpCurrent;
  // Where the series resistance drops far more than the cell delivers, the
  // voltage from d cancels away its digits, and where it dominates the
  // junction (Rs*h' large), h's terms cancel toward the small current: the
  // point is searched along V, each current solved.
  if (c.Rs * std::fabs(mpCurrent) > LosslessDropRatio * std::fabs(vmp) || c.Rs * mp.Conductance > LosslessDropRatio) {
    vmp = RootNear(PowerSlopeInVoltage{c, mpJunction}, static_cast<double>(vmp), 0, voc);
    mpCurrent = GeneralPointAt(c, vmp, mpJunction).Current;
  }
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
  // Each started from the junction voltage on the straight line between the
  // solved points on either side.
  const auto between = [](Real V, Real fromV, Real fromD, Real toV, Real toD) {
    return fromD + (V - fromV) * (toD - fromD) / (toV - fromV);
  };
  const Real vx = voc / 2;
  const Real vxx = (voc + vmp) / 2;
  const Real mpD = vmp - c.Rs * mpCurrent;
  f.Ix = Narrowed(-GeneralPointAt(c, vx, between(vx, 0, sc.Junction, vmp, mpD)).Current);
  f.Ixx = Narrowed(-GeneralPointAt(c, vxx, between(vxx, vmp, mpD, voc, voc)).Current);
  return f;
}

ExactFigures GeneralFigures(const Cell& c, Real area, double irradiance) {
  if (c.Iph > 0) {
    if (const std::optional<GeneralFiguresSolution> f = FastGeneralFigures(c, area, irradiance)) return f->Figures;
  }
  return BracketedGeneralFigures(c, area, irradiance);
}

}  // namespace ivcurve::exact
