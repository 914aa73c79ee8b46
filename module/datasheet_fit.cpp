#include "module/datasheet_fit.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "core/exact_curve.h"

namespace ivcurve::pvmodule {
namespace {

using exact::Real;

// Points of each scan for a sign change: enough to resolve the one root of
// each equation on the scanned range, where each changes smoothly.
constexpr int ScanPoints = 96;
// Bisections stop when the bracket is this narrow against its point, below
// the extended format's resolution, or after this many halvings.
constexpr Real BisectionResolution = 4 * std::numeric_limits<Real>::epsilon();
constexpr int MaxBisections = 200;
// The modified ideality factor a is searched for Voc/a in this range: from a
// diode far from ideal (a module of one cell per Voc volt at n = 40) to one
// beyond the ideal (n = 1 with cells of 5 mV).
constexpr Real LeastVocOverA = 0.5;
constexpr Real MostVocOverA = 5000;
// The CEC fit's Adjust is searched in this range, %.
constexpr Real LeastAdjust = -100;
constexpr Real MostAdjust = 100;

const char* const Failed = "Parameter estimation failed: ";

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

// The datasheet in extended precision, with the temperature equations'
// coefficients (adjusted for the CEC fit).
struct Problem {
  Real Vmp, Imp, Voc, Isc, Alpha, Beta;
  Real ReferenceKelvin, GapOverKRef, GapOverKStep;  // band gap over k at T and T + dT
};

// The first three equations solved for a and Rs: the cell, or none where no
// physical cell (I0 > 0, Gsh >= 0) has them.
struct Linear {
  Real IL, I0, Gsh;
};

std::optional<Linear> LinearPart(const Problem& p, Real a, Real Rs) {
  const Real eSc = std::expm1(p.Isc * Rs / a);
  const Real eOc = std::expm1(p.Voc / a);
  const Real dMp = p.Vmp + p.Imp * Rs;
  const Real eMp = std::expm1(dMp / a);
  // Open circuit less short circuit, and less the maximum-power point: two
  // equations in I0 and Gsh.
  const Real a11 = eOc - eSc, a12 = p.Voc - p.Isc * Rs;
  const Real a21 = eOc - eMp, a22 = p.Voc - dMp;
  const Real det = a11 * a22 - a12 * a21;
  const Real I0 = (p.Isc * a22 - a12 * p.Imp) / det;
  const Real Gsh = (a11 * p.Imp - a21 * p.Isc) / det;
  if (!(I0 > 0 && Gsh >= 0 && std::isfinite(I0) && std::isfinite(Gsh))) return std::nullopt;
  return Linear{I0 * eOc + Gsh * p.Voc, I0, Gsh};
}

// dP/dV = 0 at the maximum-power point, relative to Imp: the conductance
// g = I0*exp(d/a)/a + Gsh there gives dI/dV = -g/(1 + Rs*g) = -Imp/Vmp.
std::optional<Real> PowerSlope(const Problem& p, Real a, Real Rs) {
  const std::optional<Linear> l = LinearPart(p, a, Rs);
  if (!l) return std::nullopt;
  const Real g = l->I0 * std::exp((p.Vmp + p.Imp * Rs) / a) / a + l->Gsh;
  return (g * (p.Vmp - Rs * p.Imp) - p.Imp) / p.Imp;
}

// The root of f between lo and hi, where f is defined at both and changes
// sign, by bisection; none where f is undefined on the way.
template <typename Function>
std::optional<Real> Bisected(const Function& f, Real lo, Real fLo, Real hi) {
  for (int i = 0; i < MaxBisections && hi - lo > BisectionResolution * std::fabs(lo + hi); ++i) {
    const Real mid = lo + (hi - lo) / 2;
    const std::optional<Real> fMid = f(mid);
    if (!fMid) return std::nullopt;
    if (*fMid == 0) return mid;
    if ((*fMid < 0) == (fLo < 0)) {
      lo = mid;
      fLo = *fMid;
    } else {
      hi = mid;
    }
  }
  return lo + (hi - lo) / 2;
}

// The first root of f on the scan points x(0..ScanPoints) where f is defined
// at both ends of a sign change.
template <typename Grid, typename Function>
std::optional<Real> FirstRoot(const Grid& x, const Function& f) {
  std::optional<Real> previous;
  Real previousX = 0;
  for (int j = 0; j <= ScanPoints; ++j) {
    const Real xj = x(j);
    const std::optional<Real> fj = f(xj);
    if (fj && *fj == 0) return xj;
    if (fj && previous && (*fj < 0) != (*previous < 0)) {
      const std::optional<Real> root = Bisected(f, previousX, *previous, xj);
      if (root) return root;
    }
    previous = fj;
    previousX = xj;
  }
  return std::nullopt;
}

// Rs in [0, (Voc - Vmp)/Imp), where the maximum-power point lies below open
// circuit, with dP/dV = 0 for this a.
std::optional<Real> SeriesResistance(const Problem& p, Real a) {
  const Real most = (p.Voc - p.Vmp) / p.Imp;
  const auto grid = [&](int j) { return most * j / (ScanPoints + 1); };
  return FirstRoot(grid, [&](Real Rs) { return PowerSlope(p, a, Rs); });
}

// The cell at T + dT, relative to Isc: its current at Voc + beta*dT.
struct Fitted {
  Real A, Rs;
  Linear Cell;
};

std::optional<Fitted> FittedFor(const Problem& p, Real a) {
  const std::optional<Real> Rs = SeriesResistance(p, a);
  if (!Rs) return std::nullopt;
  const std::optional<Linear> l = LinearPart(p, a, *Rs);
  if (!l) return std::nullopt;
  return Fitted{a, *Rs, *l};
}

// The cell of a fit at T + dT, in the exact solver's terms.
exact::Cell WarmerCell(const Problem& p, const Fitted& f) {
  const Real warmer = p.ReferenceKelvin + FitTemperatureStep;
  const Real ratio = warmer / p.ReferenceKelvin;
  const Real gapTerm = p.GapOverKRef / p.ReferenceKelvin - p.GapOverKStep / warmer;
  const Real I0 = f.Cell.I0 * ratio * ratio * ratio * std::exp(gapTerm);
  return exact::Cell{f.Cell.IL + p.Alpha * FitTemperatureStep, I0, f.Rs, f.Cell.Gsh, f.A * ratio};
}

std::optional<Real> WarmerOpenCircuit(const Problem& p, Real a) {
  const std::optional<Fitted> f = FittedFor(p, a);
  if (!f) return std::nullopt;
  const exact::Cell warm = WarmerCell(p, *f);
  const Real voc = p.Voc + p.Beta * FitTemperatureStep;
  return (warm.Iph - warm.I0 * std::expm1(voc / warm.Vt) - warm.Gsh * voc) / p.Isc;
}

void RequirePositive(double value, const char* name) { exact::Require(std::isfinite(value) && value > 0, name, value); }

Problem ProblemOf(const Datasheet& s, Real adjust) {
  const Real kelvin = s.TempRef + ZeroCelsius;
  const Real gapStep = s.EgRef * (1 + static_cast<Real>(s.DEgDT) * FitTemperatureStep);
  return Problem{s.Vmp, s.Imp, s.Voc, s.Isc,
                 s.AlphaSc * (1 - adjust / 100), s.BetaVoc * (1 + adjust / 100),
                 kelvin, s.EgRef / BoltzmannOverCharge, gapStep / BoltzmannOverCharge};
}

void Validate(const Datasheet& s) {
  RequirePositive(s.Vmp, "v_mp");
  RequirePositive(s.Imp, "i_mp");
  RequirePositive(s.Voc, "v_oc");
  RequirePositive(s.Isc, "i_sc");
  exact::Require(std::isfinite(s.AlphaSc), "alpha_sc", s.AlphaSc);
  exact::Require(std::isfinite(s.BetaVoc), "beta_voc", s.BetaVoc);
  exact::Require(std::isfinite(s.CellsInSeries) && s.CellsInSeries >= 1 &&
                     std::floor(s.CellsInSeries) == s.CellsInSeries,
                 "cells_in_series", s.CellsInSeries);
  exact::Require(std::isfinite(s.EgRef) && s.EgRef > 0, "EgRef", s.EgRef);
  exact::Require(std::isfinite(s.DEgDT), "dEgdT", s.DEgDT);
  exact::Require(AboveAbsoluteZero(s.TempRef), "temp_ref", s.TempRef);
  RequirePositive(s.IrradRef, "irrad_ref");
  if (!(s.Vmp < s.Voc)) {
    throw EDatasheetError(std::string(Failed) + "v_mp (" + Number(s.Vmp) + " V) must lie below v_oc (" + Number(s.Voc) +
                          " V)");
  }
  if (!(s.Imp < s.Isc)) {
    throw EDatasheetError(std::string(Failed) + "i_mp (" + Number(s.Imp) + " A) must lie below i_sc (" + Number(s.Isc) +
                          " A)");
  }
}

// The De Soto fit of the problem, or none where no a meets the temperature
// equation; throws where no a meets the maximum-power point at all.
std::optional<Fitted> FitProblem(const Problem& p) {
  const auto grid = [&](int j) {
    return p.Voc / (MostVocOverA * std::pow(LeastVocOverA / MostVocOverA, static_cast<Real>(j) / ScanPoints));
  };
  const std::optional<Real> a = FirstRoot(grid, [&](Real a) { return WarmerOpenCircuit(p, a); });
  if (!a) return std::nullopt;
  return FittedFor(p, *a);
}

bool MeetsPowerPoint(const Problem& p) {
  for (int j = 0; j <= ScanPoints; ++j) {
    const Real a = p.Voc / (MostVocOverA * std::pow(LeastVocOverA / MostVocOverA, static_cast<Real>(j) / ScanPoints));
    if (FittedFor(p, a)) return true;
  }
  return false;
}

[[noreturn]] void FailWithEquation(const Problem& p, const Datasheet& s, const std::string& temperatureEquation) {
  if (!MeetsPowerPoint(p)) {
    throw EDatasheetError(std::string(Failed) +
                          "no cell with a positive saturation current and shunt has its maximum " +
                          "power at v_mp " + Number(s.Vmp) + " V, i_mp " + Number(s.Imp) + " A with i_sc " +
                          Number(s.Isc) + " A and v_oc " + Number(s.Voc) + " V");
  }
  throw EDatasheetError(std::string(Failed) + temperatureEquation);
}

DeSotoReference ReferenceOf(const Datasheet& s, const Fitted& f, double adjust) {
  DeSotoReference r;
  r.AlphaSc = s.AlphaSc;
  r.ARef = exact::Narrowed(f.A);
  r.ILRef = exact::Narrowed(f.Cell.IL);
  r.IoRef = exact::Narrowed(f.Cell.I0);
  r.RshRef = f.Cell.Gsh == 0 ? std::numeric_limits<double>::infinity() : exact::Narrowed(1 / f.Cell.Gsh);
  r.Rs = exact::Narrowed(f.Rs);
  r.Adjust = adjust;
  r.EgRef = s.EgRef;
  r.DEgDT = s.DEgDT;
  r.IrradRef = s.IrradRef;
  r.TempRef = s.TempRef;
  return r;
}

std::string OpenCircuitEquation(const Datasheet& s) {
  return "no cell meets the open-circuit voltage at " + Number(s.TempRef + FitTemperatureStep) + " degC, v_oc + " +
         Number(FitTemperatureStep) + " K * beta_voc (beta_voc " + Number(s.BetaVoc) + " V/K, alpha_sc " +
         Number(s.AlphaSc) + " A/K)";
}

}  // namespace

DeSotoReference FitDeSoto(const Datasheet& s) {
  Validate(s);
  const Problem p = ProblemOf(s, 0);
  const std::optional<Fitted> f = FitProblem(p);
  if (!f) FailWithEquation(p, s, OpenCircuitEquation(s));
  return ReferenceOf(s, *f, 0);
}

DeSotoReference FitCec(const Datasheet& s) {
  Validate(s);
  exact::Require(std::isfinite(s.GammaPmp), "gamma_pmp", s.GammaPmp);
  const Real target = static_cast<Real>(s.Vmp) * s.Imp * (1 + static_cast<Real>(s.GammaPmp) * FitTemperatureStep / 100);
  // The power at T + dT less its target, relative to Pmp, for the De Soto fit
  // with this Adjust.
  const auto powerMiss = [&](Real adjust) -> std::optional<Real> {
    const Problem p = ProblemOf(s, adjust);
    const std::optional<Fitted> f = FitProblem(p);
    if (!f) return std::nullopt;
    return (ComputeExactFigures(WarmerCell(p, *f)).Pmax - target) / target;
  };
  const auto grid = [&](int j) { return LeastAdjust + (MostAdjust - LeastAdjust) * j / ScanPoints; };
  const std::optional<Real> adjust = FirstRoot(grid, powerMiss);
  if (!adjust) {
    FailWithEquation(ProblemOf(s, 0), s,
                     "no Adjust from " + Number(LeastAdjust) + " to " + Number(MostAdjust) +
                         " % meets both the open-circuit voltage and the maximum power at " +
                         Number(s.TempRef + FitTemperatureStep) + " degC (beta_voc " + Number(s.BetaVoc) +
                         " V/K, gamma_pmp " + Number(s.GammaPmp) + " %/K)");
  }
  const Problem p = ProblemOf(s, *adjust);
  const std::optional<Fitted> f = FitProblem(p);
  if (!f) FailWithEquation(p, s, OpenCircuitEquation(s));
  return ReferenceOf(s, *f, exact::Narrowed(*adjust));
}

}  // namespace ivcurve::pvmodule
