#include "fit/model_current.h"

#include <cmath>

#include "fit/fit_coordinates.h"

namespace ivcurve {
namespace {

using exact::Real;

// From the neighbour's solution Newton needs two or three steps; past this
// many the start was far off and the bracketed solver is quicker.
constexpr int NewtonSteps = 30;
constexpr Real HalfE = 1.3591409142295226L;  // e/2

}  // namespace

SolvedJunction SolveJunction(const exact::Cell& c, Real V, Real guess) {
  if (c.Rs == 0) return {V, exact::JunctionAt(c, V)};
  Real d = std::isfinite(guess) ? guess : V;
  const Real steepest = exact::SecondDiodeOn(c) ? std::min(c.Vt, c.Vt2) : c.Vt;
  for (int i = 0; i < NewtonSteps; ++i) {
    const exact::Junction j = exact::JunctionAt(c, d);
    const Real f = d + c.Rs * j.Current - V;
    const Real slope = 1 + c.Rs * j.Conductance;
    const Real step = f / slope;
    if (!std::isfinite(step)) break;
    // Newton's error after the step is at most step^2 * f''(xi)/(2 f'(d)) for
    // some xi within the step of d. f''/f' <= h''/h' <= 1/Vt at d for diodes
    // and shunt, and the diode's h'' grows by exp(|step|/Vt) at most along the
    // step, by e for a step within Vt: such a step with e step^2/(2 Vt) below
    // rounding lands on the root. The terms at d are then moved along the
    // step to first order.
    const Real error = std::fabs(step) <= steepest ? HalfE * step * step / steepest : std::fabs(step);
    if (error <= exact::Resolution(d)) {
      return {d - step, exact::Junction{j.Current - j.Conductance * step, j.Conductance, j.ConductanceSlope}};
    }
    d -= step;
  }
  const Real I = exact::BracketedCurrent(c, V);
  const Real dSolved = V - I * c.Rs;
  return {dSolved, exact::JunctionAt(c, dSolved)};
}

exact::Junction SingleDiodeJunctionAtSolution(const exact::Cell& c, Real d, Real I) {
  const Real diode = I + c.Iph - d * c.Gsh;
  return {I, c.Gsh + (diode + c.I0) / c.Vt, 0};
}

void EquationGradient(const FitVector& x, const exact::Cell& c, Real d, Real I, const exact::Junction& terms,
                      double* gradient) {
  Real diodeCurrent = terms.Current + c.Iph - d * c.Gsh;
  Real diodeConductance = terms.Conductance - c.Gsh;
  if (x.size() == TwoDiodeDimension) {
    exact::Cell secondAlone{0, 0, c.Rs, 0, c.Vt};
    secondAlone.I02 = c.I02;
    secondAlone.Vt2 = c.Vt2;
    const exact::Junction second = exact::JunctionAt(secondAlone, d);
    diodeCurrent -= second.Current;
    diodeConductance -= second.Conductance;
    gradient[LogSecondSaturationCurrentX] = static_cast<double>(second.Current);
    gradient[SecondIdealityX] = static_cast<double>(-second.Conductance * d / x[SecondIdealityX]);
  }
  gradient[PhotocurrentX] = -1;
  gradient[LogSaturationCurrentX] = static_cast<double>(diodeCurrent);
  gradient[SeriesResistanceX] = static_cast<double>(-I * terms.Conductance);
  gradient[ShuntConductanceX] = static_cast<double>(d);
  gradient[IdealityX] = static_cast<double>(-diodeConductance * d / x[IdealityX]);
}

}  // namespace ivcurve
