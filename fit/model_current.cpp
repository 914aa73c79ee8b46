#include "fit/model_current.h"

#include <cmath>

#include "fit/fit_coordinates.h"

namespace ivcurve {
namespace {

using exact::Real;

// From the neighbour's solution Newton needs two or three steps; past this
// many the start was far off and the bracketed solver is quicker.
constexpr int NewtonSteps = 30;

}  // namespace

SolvedJunction SolveJunction(const exact::Cell& c, Real V, Real guess) {
  if (c.Rs == 0) return {V, exact::JunctionAt(c, V)};
  Real d = std::isfinite(guess) ? guess : V;
  for (int i = 0; i < NewtonSteps; ++i) {
    const exact::Junction j = exact::JunctionAt(c, d);
    const Real f = d + c.Rs * j.Current - V;
    const Real slope = 1 + c.Rs * j.Conductance;
    const Real step = f / slope;
    if (!std::isfinite(step)) break;
    if (std::fabs(step) <= exact::Resolution(d)) {
      // The step is below rounding: the terms at d, moved along it to first order.
      return {d - step, exact::Junction{j.Current - j.Conductance * step, j.Conductance, j.ConductanceSlope}};
    }
    d -= step;
  }
  const Real I = exact::BracketedCurrent(c, V);
  const Real dSolved = V - I * c.Rs;
  return {dSolved, exact::JunctionAt(c, dSolved)};
}

void EquationGradient(const FitVector& x, const exact::Cell& c, Real d, Real I, const exact::Junction& terms,
                      double* gradient) {
  const Real diodeConductance = terms.Conductance - c.Gsh;
  gradient[PhotocurrentX] = -1;
  gradient[LogSaturationCurrentX] = static_cast<double>(terms.Current + c.Iph - d * c.Gsh);
  gradient[SeriesResistanceX] = static_cast<double>(-I * terms.Conductance);
  gradient[ShuntConductanceX] = static_cast<double>(d);
  gradient[IdealityX] = static_cast<double>(-diodeConductance * d / x[IdealityX]);
}

}  // namespace ivcurve
