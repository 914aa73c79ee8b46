#pragma once

// Least squares over any number of coordinates: Levenberg-Marquardt with
// Marquardt's scaling of the damping by the curvature of each coordinate
// (so that A, ln A, Ohm and S move on comparable footing), and bounds.
//
// A bound is kept by an active set: a coordinate that sits on a bound while
// the gradient pushes it further out is held there for the step, and every
// other step is cut back onto the bound. A step is taken only when it lowers
// the sum of squares, so the search never leaves the feasible region and the
// sum of squares falls monotonically.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fit/dense_linear_algebra.h"

namespace ivcurve {

// A point in the problem's coordinates.
using FitVector = std::vector<double>;

// The residuals at a point of the coordinates, and the normal equations of
// their Jacobian J (J_ij = dr_i/dx_j), summed as each row comes: a problem of
// millions of residuals keeps their values, never J.
struct Residuals {
  std::vector<double> Values;  // r_i
  dense::Matrix Curvature;     // J^T J
  dense::Vector Gradient;      // J^T r

  // Starts over for count residuals of that many coordinates. Values holds
  // exactly count: grown by doubling it would hold up to twice that, which
  // for millions of points is tens of MB.
  void Start(int dimension, std::size_t count);
  // The next residual and its row of J, one entry per coordinate.
  void Add(double value, const double* row);
  // Fills Curvature and Gradient once every residual is in.
  void Finish();

 private:
  dense::NormalSums sums_;
};

// Fills the residuals at x and returns true, or returns false where the model
// has no value (the step that led there is refused).
using ResidualFunction = std::function<bool(const FitVector& x, Residuals& residuals)>;

// A problem of as many coordinates as its bounds have entries.
struct LeastSquaresProblem {
  ResidualFunction Residuals;
  FitVector Lower;  // -infinity for a coordinate free downwards
  FitVector Upper;  // +infinity for a coordinate free upwards
  int Dimension() const { return static_cast<int>(Lower.size()); }
};

// When the undamped Gauss-Newton step promises to lower the sum of squares by
// less than this share of it, it would move the parameters by about the square
// root (3e-8) of their statistical uncertainty: the search has converged. A
// curve the model fits exactly is unaffected, as there every Gauss-Newton step
// promises to remove most of what is left, down to rounding.
constexpr long double NegligibleGain = 1e-15L;

struct SolverOptions {
  int MaxIterations = 1000;
  // The share of the sum of squares below which a Gauss-Newton step's gain
  // ends the search (StopReason::GainBelowNoise); a search that only starts
  // another can stop far earlier.
  long double GainTolerance = NegligibleGain;
  // The first damping, relative to each coordinate's curvature: nearly a
  // Gauss-Newton step, which is what a good start deserves.
  long double InitialDamping = 1e-3L;
};

// Why the search stopped.
enum class StopReason {
  ExactFit,         // the residuals are all zero
  StepTooSmall,     // the next step changes no coordinate by more than rounding
  GainBelowNoise,   // the Gauss-Newton step promises less than rounding and statistics can show
  NoDownhillStep,   // damped to the limit, no step lowers the sum of squares
  IterationLimit,   // the iterations ran out first: not converged
};

// The reason as the reports write it: "exact-fit", "step-too-small",
// "gain-below-noise", "no-downhill-step", "iteration-limit".
std::string StopReasonName(StopReason reason);

struct SolverSummary {
  FitVector X;
  long double SumOfSquares;
  StopReason Reason;
  int Iterations = 0;   // steps tried, taken or refused
  int Evaluations = 0;  // of the residual function

  // Every reason but the iteration limit: the search stands at a minimum.
  bool Converged() const { return Reason != StopReason::IterationLimit; }
};

// The minimum reached from start (moved inside the bounds first). Empty when
// the model has no value at start.
std::optional<SolverSummary> MinimiseSumOfSquares(const LeastSquaresProblem& problem, FitVector start,
                                                  const SolverOptions& options = {});

}  // namespace ivcurve
