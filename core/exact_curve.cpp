#include "core/exact_curve.h"

#include <cmath>
#include <limits>
#include <optional>

#include "core/errors.h"
#include "core/exact_fast_current.h"
#include "core/exact_fast_voltage.h"
#include "core/exact_general.h"
#include "core/exact_polish.h"
#include "core/exact_root.h"
#include "core/figures_of_merit.h"

namespace ivcurve {
namespace {

using exact::Cell;
using exact::FastCell;
using exact::Real;
using exact::Solution;

// --- The figures: estimates in double, finished by a Newton step in extended
// precision whose error is bounded; where the bound does not settle, the
// estimate gives FindRoot a narrow bracket, in which Newton finishes in a
// step or two.

// The curvature bounds of the polishing steps hold for steps of up to this
// many thermal voltages in V: the junction voltage then moves by at most an
// eighth of Vt across two steps, so the diode's terms grow by at most e^(1/4)
// and the powers of 1 + Rs*g that divide them shrink by at most e^(-5/8),
// within CurvatureSlack together.
constexpr double PolishReachInThermalVoltages = 1.0 / 16;
constexpr double CurvatureSlack = 4;

// Newton steps in double for an estimate; where they do not settle, the wide
// bracket serves.
constexpr int MaxEstimateSteps = 64;
// The relative step at which an estimate in double has settled. Newton
// converges quadratically, so a step of 2^-26 of the root leaves it within
// about 2^-52 times the root over the thermal voltage, some 1e-14 of it in a
// cell: well inside the reach of the one extended step that finishes it,
// which settles from up to about 1e-11. Where it does not, the bracket does.
constexpr double EstimateTolerance = 0x1p-26;


// The junction voltage at which the diode alone, or the shunt alone, would
// carry t = I + Iph > 0, the nearer of the two, in double: a start for the
// estimate, at worst a few units in its last place below the root, from where
// the first step overshoots it by their square and the next ones fall back.
// With I = 0 it is OpenCircuitBound.
double JunctionBoundEstimate(const FastCell& c, double I) {
  const double t = I + c.Iph;
  return std::fmin(c.I0 == 0 ? std::numeric_limits<double>::infinity() : c.Vt * std::log1p(t / c.I0), t / c.Gsh);
}

// The junction voltage at which the cell carries I, in double: Newton on
// h(v) - I from the bound above the root; h is convex and rising, so the
// steps fall to the root without overshooting. With I = 0, open circuit.
double JunctionEstimate(const FastCell& c, double I, double bound) {
  double v = bound;
  for (int i = 0; i < MaxEstimateSteps; ++i) {
    const double grownPlusOne = std::exp(v * c.InverseVtDouble);
    const double value = c.I0 * (grownPlusOne - 1) - c.Iph + v * c.Gsh - I;
    const double step = value / (c.I0 * grownPlusOne * c.InverseVtDouble + c.Gsh);
    v -= step;
    if (!(std::fabs(step) > EstimateTolerance * std::fabs(v))) break;  // also ends on a NaN
  }
  return v;
}

// The junction voltage at which the cell carries I, finished from its
// estimate by a polishing step in extended precision, where I + Iph > 0 and
// the step settles; none elsewhere, where the bracket decides.
std::optional<Real> PolishedJunctionVoltage(const FastCell& fast, double I) {
  if (!fast.SingleDiode || !(I + fast.Iph > 0) || fast.I0 == 0) return std::nullopt;
  const double estimate = JunctionEstimate(fast, I, JunctionBoundEstimate(fast, I));
  const auto carried = [&](Real d) {
    const exact::Junction j = exact::FastJunctionAt(fast, d);
    return exact::Polishing{j.Current - I, j.Conductance, CurvatureSlack * static_cast<double>(j.ConductanceSlope)};
  };
  const std::optional<Real> d = exact::PolishedRoot(carried, PolishReachInThermalVoltages * fast.Vt, estimate);
  // h(0) - I = -(I + Iph) < 0: the root lies above 0.
  if (d && *d > 0) return d;
  return std::nullopt;
}

// The maximum power point in double: the point, and the current there and
// the curve's slope dI/dV.
struct PowerPointEstimate {
  double V;
  double I;
  double CurrentSlope;
};

// Searched along the junction voltage d, where the curve is explicit,
// I = h(d) and V = d + Rs*h(d), so that each step costs one exponential and
// no currents are solved: Newton on Q(d) = -dP/dd = h'*V + h*(1 + Rs*h'),
// Q' = h''*(V + Rs*h) + 2*h'*(1 + Rs*h'), from open circuit, where Q > 0 and
// the exponential makes Q rise and bend upward, so that the steps fall to
// the root.
PowerPointEstimate VmpEstimate(const FastCell& c, double voc) {
  struct Terms {
    double H, H1, H2, V;
  };
  const auto termsAt = [&](double d) {
    const double grownPlusOne = std::exp(d * c.InverseVtDouble);
    const double diodeConductance = c.I0 * grownPlusOne * c.InverseVtDouble;
    const double h = c.I0 * (grownPlusOne - 1) - c.Iph + d * c.Gsh;
    return Terms{h, diodeConductance + c.Gsh, diodeConductance * c.InverseVtDouble, d + c.Rs * h};
  };
  double d = voc;
  Terms t = termsAt(d);
  for (int i = 0; i < MaxEstimateSteps; ++i) {
    const double q = t.H1 * t.V + t.H * (1 + c.Rs * t.H1);
    const double slope = t.H2 * (t.V + c.Rs * t.H) + 2 * t.H1 * (1 + c.Rs * t.H1);
    const double step = q / slope;
    d -= step;
    t = termsAt(d);
    if (!(std::fabs(step) > EstimateTolerance * std::fabs(d))) break;  // also ends on a NaN
  }
  return PowerPointEstimate{t.V, t.H, t.H1 / (1 + c.Rs * t.H1)};
}

}  // namespace

double ExactCurrent(const CellParameters& params, double V) {
  const FastCell cell(exact::ValidatedCell(params));
  exact::Require(std::isfinite(V), "V", V);
  return exact::SolvedCurrent(cell, V, std::nullopt).Current;
}

double ExactCurrent(const exact::Cell& cell, double V) {
  const FastCell fast(exact::ValidatedCell(cell));
  exact::Require(std::isfinite(V), "V", V);
  return exact::SolvedCurrent(fast, V, std::nullopt).Current;
}

double ExactVoltage(const CellParameters& params, double I) { return ExactVoltage(exact::ValidatedCell(params), I); }

double ExactVoltage(const exact::Cell& cell, double I) { return ExactVoltage(FastCell(exact::ValidatedCell(cell)), I); }

double ExactVoltage(const exact::FastCell& fast, double I) {
  exact::Require(std::isfinite(I), "I", I);
  return exact::SolvedVoltage(fast, I);
}

void TraceExactVoltages(const CellParameters& params, const std::vector<double>& currents,
                        const std::function<void(double I, double V)>& sink) {
  exact::TraceVoltages(FastCell(exact::ValidatedCell(params)), currents, sink);
}

void TraceExactCurve(const CellParameters& params, const std::vector<double>& voltages,
                     const std::function<void(double V, double I)>& sink) {
  exact::TraceCurrents(FastCell(exact::ValidatedCell(params)), voltages, sink);
}

std::vector<double> ExactCurrents(const CellParameters& params, const std::vector<double>& voltages) {
  const FastCell cell(exact::ValidatedCell(params));
  std::vector<double> currents;
  currents.reserve(voltages.size());
  exact::TraceCurrents(cell, voltages, [&](double, double I) { currents.push_back(I); });
  return currents;
}

namespace {

constexpr double Undefined = std::numeric_limits<double>::quiet_NaN();

// Without light the curve passes through the origin: open circuit, short
// circuit and the maximum power point coincide at V = 0, where the cell
// delivers nothing, so FF and the efficiency, both 0/0, are undefined.
ExactFigures DarkFigures(const Cell& c) {
  const Real slope = c.Rs + 1 / exact::JunctionAt(c, Real{0}).Conductance;
  const double Rsc = exact::Narrowed(slope);
  return ExactFigures{0, 0, 0, 0, 0, Undefined, Undefined, -Rsc, Rsc, 0, 0};
}

// The light on a device, for its efficiency.
struct Light {
  double Irradiance;  // W/m^2
  Real Area;          // cm^2
};

// The figures of a validated cell; without light given, its efficiency is
// undefined.
ExactFigures FiguresOf(const FastCell& fast, std::optional<Light> light) {
  const Cell& c = fast.ExtendedCell;
  if (!fast.SingleDiode) {
    if (light) return exact::GeneralFigures(c, light->Area, light->Irradiance);
    ExactFigures f = exact::GeneralFigures(c, 1, DefaultIrradiance);
    f.Efficiency = Undefined;
    return f;
  }
  if (c.Iph == 0) return DarkFigures(c);
  if (!(c.Iph > 0) || (c.I0 == 0 && c.Gsh == 0)) throw ENoOpenCircuitVoltage();

  const double reach = PolishReachInThermalVoltages * fast.Vt;
  const std::optional<Real> polishedVoc = PolishedJunctionVoltage(fast, 0);
  const auto junctionCurrent = [&](Real d) { return exact::OpenCircuitSample(c, d); };
  const Real voc = polishedVoc && *polishedVoc > 0
                        ? *polishedVoc
                        : exact::RootNear(junctionCurrent, JunctionEstimate(fast, 0, JunctionBoundEstimate(fast, 0)), 0,
                                          exact::OpenCircuitBound(c));

  const Solution sc = exact::SolvedCurrent(fast, 0, std::nullopt);
  const Real scCurrent = exact::ExtendedCurrent(c, 0, sc.Estimated);
  const Real dSc = -c.Rs * scCurrent;

  // dP/dV = -I - V*dI/dV with dI/dV = g/(1 + Rs*g), g the junction
  // conductance, and d2I/dV2 = g'/(1 + Rs*g)^3. P is concave for V > 0
  // (dI/dV > 0 and rising), so dP/dV falls through zero once between short
  // and open circuit. The search runs in V, not in the junction voltage: with
  // a large Rs the whole curve maps onto a sliver of junction voltages. The
  // first current starts from the estimate's, each later one from the
  // parabola through the one before.
  Real lastV = 0;
  Real lastI = scCurrent;
  Real lastSlope = sc.Estimated ? sc.Estimated->CurrentSlope : 0;
  Real lastCurvature = sc.Estimated ? sc.Estimated->CurrentCurvature : 0;
  const auto currentNear = [&](Real V) {
    const Real dV = V - lastV;
    const double start = static_cast<double>(lastI + (lastSlope + lastCurvature * dV / 2) * dV);
    const Real I = exact::ExtendedCurrent(c, V, exact::FastEstimate(fast, V, exact::Start{start}));
    lastV = V;
    lastI = I;
    return I;
  };
  // The curvature bound of dP/dV is that of its derivative d2P/dV2 =
  // -2*I' - V*I'': |d3P/dV3| <= 3*|I''| + |V|*|I'''| with
  //   I''' = g''/(1 + Rs*g)^4 - 3*Rs*g'^2/(1 + Rs*g)^5,
  // g'' = g'/Vt the diode's part alone; lastThirdBound keeps the bound on
  // |I'''| for the current at the root.
  Real lastThirdBound = 0;
  const auto powerPolishing = [&](Real V) {
    const Real I = currentNear(V);
    const exact::Junction j = exact::FastJunctionAt(fast, V - I * c.Rs);
    const Real spread = 1 + c.Rs * j.Conductance;
    const Real currentSlope = j.Conductance / spread;
    const Real currentCurvature = j.ConductanceSlope / (spread * spread * spread);
    lastSlope = currentSlope;
    lastCurvature = currentCurvature;
    const double g1 = static_cast<double>(j.ConductanceSlope);
    const double s = static_cast<double>(spread);
    const double third = (g1 * fast.InverseVtDouble + 3 * fast.Rs * g1 * g1 / s) / (s * s * s * s);
    lastThirdBound = CurvatureSlack * third;
    const double curvatureBound =
        CurvatureSlack * (3 * static_cast<double>(currentCurvature) + std::fabs(static_cast<double>(V)) * third);
    return exact::Polishing{-I - V * currentSlope, -2 * currentSlope - V * currentCurvature, curvatureBound};
  };
  const PowerPointEstimate mpEstimate = VmpEstimate(fast, static_cast<double>(voc));
  const double vmpEstimate = mpEstimate.V;
  lastV = vmpEstimate;
  lastI = mpEstimate.I;
  lastSlope = mpEstimate.CurrentSlope;
  lastCurvature = 0;
  const std::optional<Real> polishedVmp = exact::PolishedRoot(powerPolishing, reach, vmpEstimate);
  Real vmp;
  Real mpCurrent;
  if (polishedVmp && *polishedVmp > 0 && *polishedVmp < voc) {
    // The current at the root by Taylor's theorem from the last point, whose
    // remainder is within lastThirdBound*|t|^3/6 for the short step t.
    vmp = *polishedVmp;
    const Real t = vmp - lastV;
    const Real taylor = lastI + t * (lastSlope + t * lastCurvature / 2);
    const double step = std::fabs(static_cast<double>(t));
    const double remainder = lastThirdBound * step * step * step / 6;
    mpCurrent = remainder <= exact::PolishTolerance * std::fabs(static_cast<double>(taylor)) ? taylor : currentNear(vmp);
  } else {
    const auto powerSlope = [&](Real V) {
      const exact::Polishing p = powerPolishing(V);
      return exact::Sample{p.Value, p.Slope};
    };
    vmp = exact::RootNear(powerSlope, vmpEstimate, 0, voc);
    mpCurrent = currentNear(vmp);
  }
  const Real pmax = -vmp * mpCurrent;

  ExactFigures f;
  f.Isc = -sc.Current;
  f.Voc = exact::Narrowed(voc);
  f.Pmax = exact::Narrowed(pmax);
  f.Vmp = exact::Narrowed(vmp);
  f.Imp = exact::Narrowed(-mpCurrent);
  f.FF = exact::Narrowed(pmax / (-scCurrent * voc));
  f.Efficiency = light ? exact::Narrowed(pmax / IncidentPowerDensityOf(light->Irradiance) / light->Area * 100) : Undefined;
  f.Roc = exact::Narrowed(-(c.Rs + 1 / exact::FastJunctionAt(fast, voc).Conductance));
  f.Rsc = exact::Narrowed(c.Rs + 1 / exact::FastJunctionAt(fast, dSc).Conductance);
  // The voltages in extended precision: the currents are those of the exact
  // points between, not of their roundings. Each starts from the parabola of
  // the nearer solved point, short circuit or the maximum power point (where
  // the search left lastSlope and lastCurvature); the rounded current does
  // not depend on the start.
  const auto parabola = [](Real fromV, Real fromI, Real slope, Real curvature, Real V) {
    const Real dV = V - fromV;
    return exact::Start{static_cast<double>(fromI + (slope + curvature * dV / 2) * dV)};
  };
  const Real vx = voc / 2;
  const Real vxx = (voc + vmp) / 2;
  const std::optional<exact::Start> xStart =
      sc.Estimated ? std::optional(parabola(0, scCurrent, sc.Estimated->CurrentSlope, sc.Estimated->CurrentCurvature, vx))
                  : std::nullopt;
  f.Ix = -exact::SolvedCurrent(fast, vx, xStart).Current;
  f.Ixx = -exact::SolvedCurrent(fast, vxx, parabola(vmp, mpCurrent, lastSlope, lastCurvature, vxx)).Current;
  return f;
}

}  // namespace

ExactFigures ComputeExactFigures(const CellParameters& params, double irradiance) {
  const FastCell fast(exact::ValidatedCell(params));
  exact::Require(std::isfinite(irradiance) && irradiance > 0, "irradiance", irradiance);
  return FiguresOf(fast, Light{irradiance, static_cast<Real>(params.S) * params.Ns});
}

ExactFigures ComputeExactFigures(const CellParameters& params) { return ComputeExactFigures(params, DefaultIrradiance); }

ExactFigures ComputeExactFigures(const exact::Cell& cell) {
  return FiguresOf(FastCell(exact::ValidatedCell(cell)), std::nullopt);
}

}  // namespace ivcurve
