#pragma once

// Least squares over the five fit coordinates: Levenberg-Marquardt with
// Marquardt's scaling of the damping by the curvature of each coordinate
// (so that A, ln A, Ohm and S move on comparable footing), and lower bounds.
//
// A bound is kept by an active set: a coordinate that sits on its bound while
// the gradient pushes it further out is held there for the step, and every
// other step is cut back onto the bound. A step is taken only when it lowers
// the sum of squares, so the search never leaves the feasible region and the
// sum of squares falls monotonically.

#include <functional>
#include <optional>
#include <vector>

#include "fit/diode_sensitivity.h"

namespace ivcurve {

struct Residuals {
  std::vector<double> Values;  // r_i
  std::vector<FitVector> Rows;  // dr_i/dx
};

// Fills the residuals at x and returns true, or returns false where the model
// has no value (the step that led there is refused).
using ResidualFunction = std::function<bool(const FitVector& x, Residuals& residuals)>;

// Why the search stopped.
enum class StopReason {
  ExactFit,         // the residuals are all zero
  StepTooSmall,     // the next step changes no coordinate by more than rounding
  GainBelowNoise,   // the Gauss-Newton step promises less than rounding and statistics can show
  NoDownhillStep,   // damped to the limit, no step lowers the sum of squares
  IterationLimit,   // the iterations ran out first: not converged
};

struct MinimumFound {
  FitVector X;
  long double SumOfSquares;
  StopReason Reason;

  // Every reason but the iteration limit: the search stands at a minimum.
  bool Converged() const { return Reason != StopReason::IterationLimit; }
};

// The minimum reached from start, with every coordinate kept at or above
// lower (-infinity for a free one). Empty when the model has no value at start.
std::optional<MinimumFound> MinimiseSumOfSquares(const ResidualFunction& residuals, FitVector start,
                                                 const FitVector& lower, int maxIterations);

}  // namespace ivcurve
