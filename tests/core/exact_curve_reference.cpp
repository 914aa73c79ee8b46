#include "exact_curve_reference.h"

#include <cmath>

#include "core/errors.h"
#include "core/exact_root.h"
#include "core/figures_of_merit.h"

namespace ivcurve::bracketed {

using exact::Real;

double ExactCurrent(const CellParameters& params, double V) {
  const exact::Cell cell = exact::ValidatedCell(params);
  exact::Require(std::isfinite(V), "V", V);
  return exact::Narrowed(exact::BracketedCurrent(cell, V));
}

ExactFigures ComputeExactFigures(const CellParameters& params) {
  const exact::Cell c = exact::ValidatedCell(params);
  if (!(c.Iph > 0) || (c.I0 == 0 && c.Gsh == 0)) throw ENoOpenCircuit();

  const Real voc = exact::FindRoot([&](Real d) { return exact::OpenCircuitSample(c, d); }, 0,
                                   exact::OpenCircuitBound(c));

  const Real scCurrent = exact::BracketedCurrent(c, 0);
  const Real dSc = -c.Rs * scCurrent;

  const auto powerSlope = [&](Real V) {
    const Real I = exact::BracketedCurrent(c, V);
    const exact::Junction j = exact::JunctionAt(c, V - I * c.Rs);
    const Real spread = 1 + c.Rs * j.Conductance;
    const Real currentSlope = j.Conductance / spread;
    const Real currentCurvature = j.ConductanceSlope / (spread * spread * spread);
    return exact::Sample{-I - V * currentSlope, -2 * currentSlope - V * currentCurvature};
  };
  const Real vmp = exact::FindRoot(powerSlope, 0, voc);
  const Real mpCurrent = exact::BracketedCurrent(c, vmp);
  const Real pmax = -vmp * mpCurrent;

  ExactFigures f;
  f.Isc = exact::Narrowed(-scCurrent);
  f.Voc = exact::Narrowed(voc);
  f.Pmax = exact::Narrowed(pmax);
  f.Vmp = exact::Narrowed(vmp);
  f.Imp = exact::Narrowed(-mpCurrent);
  f.FF = exact::Narrowed(pmax / (-scCurrent * voc));
  f.Efficiency = exact::Narrowed(pmax / IncidentPowerDensity / params.S * 100);
  f.Roc = exact::Narrowed(-(c.Rs + 1 / exact::JunctionAt(c, voc).Conductance));
  f.Rsc = exact::Narrowed(c.Rs + 1 / exact::JunctionAt(c, dSc).Conductance);
  return f;
}

}  // namespace ivcurve::bracketed
