#include "fit/levenberg_marquardt.h"

#include <algorithm>
#include <cmath>

#include "fit/dense_linear_algebra.h"

namespace ivcurve {
namespace {

using dense::Matrix;
using dense::Real;
using dense::Vector;

// A step whose every coordinate moves less than this, relative, changes the
// fit by less than a double can show.
constexpr Real StepTolerance = 1e-14;
// Damping past which a step is too short to lower the sum of squares at all:
// the search stands at a minimum within rounding.
constexpr Real DampingLimit = 1e32;

// How much lower the sum of squares is at after than at before, as the sum of
// (b - a)(b + a) over the residuals: exact to rounding even where the two sums
// agree in all their digits, so the search keeps creeping towards the minimum
// of a curve with large residuals instead of stopping where the sums tie.
Real Reduction(const Residuals& before, const Residuals& after) {
  Real sum = 0;
  for (std::size_t i = 0; i < before.Values.size(); ++i) {
    const Real b = before.Values[i];
    const Real a = after.Values[i];
    sum += (b - a) * (b + a);
  }
  return sum;
}

Real SumOfSquares(const Residuals& r) {
  Real sum = 0;
  for (const double value : r.Values) sum += static_cast<Real>(value) * value;
  return sum;
}

// Solves (A + damping*diag(scale)) step = -gradient over the free coordinates;
// the others keep a zero step. False when the damped matrix is not positive
// definite (a coordinate the residuals do not depend on).
bool DampedStep(const Matrix& curvature, const Vector& gradient, const Vector& scale, Real damping,
                const std::vector<bool>& free, Vector& step) {
  std::vector<int> index;
  for (int j = 0; j < curvature.Size(); ++j) {
    if (free[j]) index.push_back(j);
  }
  const int count = static_cast<int>(index.size());
  Matrix reduced(count);
  Vector solution(count);
  for (int a = 0; a < count; ++a) {
    for (int b = 0; b < count; ++b) reduced(a, b) = curvature(index[a], index[b]);
    reduced(a, a) += damping * scale[index[a]];
    solution[a] = -gradient[index[a]];
  }
  if (!dense::SolveCholesky(reduced, solution)) return false;
  step.assign(curvature.Size(), 0);
  for (int a = 0; a < count; ++a) step[index[a]] = solution[a];
  return true;
}

bool Negligible(const FitVector& from, const FitVector& to) {
  for (std::size_t j = 0; j < from.size(); ++j) {
    if (std::fabs(to[j] - from[j]) > StepTolerance * std::fabs(from[j])) return false;
  }
  return true;
}

}  // namespace

void Residuals::Start(int dimension, std::size_t count) {
  Values.clear();
  Values.reserve(count);
  sums_.Restart(dimension);
}

void Residuals::Add(double value, const double* row) {
  Values.push_back(value);
  sums_.Add(row, value);
}

void Residuals::Finish() { sums_.Result(Curvature, Gradient); }

std::string StopReasonName(StopReason reason) {
  switch (reason) {
    case StopReason::ExactFit: return "exact-fit";
    case StopReason::StepTooSmall: return "step-too-small";
    case StopReason::GainBelowNoise: return "gain-below-noise";
    case StopReason::NoDownhillStep: return "no-downhill-step";
    case StopReason::IterationLimit: return "iteration-limit";
  }
  return {};
}

std::optional<SolverSummary> MinimiseSumOfSquares(const LeastSquaresProblem& problem, FitVector start,
                                                  const SolverOptions& options) {
  const int dimension = problem.Dimension();
  const auto inside = [&](int j, Real value) {
    return std::clamp(static_cast<double>(value), problem.Lower[j], problem.Upper[j]);
  };
  for (int j = 0; j < dimension; ++j) start[j] = inside(j, start[j]);
  Residuals current;
  SolverSummary found{start, 0, StopReason::IterationLimit, 0, 1};
  if (!problem.Residuals(start, current)) return std::nullopt;
  found.SumOfSquares = SumOfSquares(current);
  Matrix curvature = current.Curvature;
  Vector gradient = current.Gradient;
  Vector scale(dimension, 0);
  Real damping = options.InitialDamping;
  Real growth = 2;
  Residuals trial;
  std::vector<bool> free(dimension);
  Vector step, newton;
  FitVector next;
  for (; found.Iterations < options.MaxIterations && found.SumOfSquares > 0; ++found.Iterations) {
    // Moré's scaling: each coordinate's largest curvature so far.
    for (int j = 0; j < dimension; ++j) {
      scale[j] = std::max(scale[j], curvature(j, j));
      free[j] = !(found.X[j] <= problem.Lower[j] && gradient[j] > 0) &&
                !(found.X[j] >= problem.Upper[j] && gradient[j] < 0);
    }
    const bool stepped = DampedStep(curvature, gradient, scale, damping, free, step);
    next = found.X;
    for (int j = 0; j < dimension && stepped; ++j) next[j] = inside(j, found.X[j] + step[j]);
    if (stepped && Negligible(found.X, next)) {
      found.Reason = StopReason::StepTooSmall;
      break;
    }
    // The Gauss-Newton step h solves A h = -g, so it promises -2 g.h - h.A.h = -g.h.
    if (DampedStep(curvature, gradient, scale, 0, free, newton)) {
      Real newtonGain = 0;
      for (int j = 0; j < dimension; ++j) newtonGain -= gradient[j] * newton[j];
      if (newtonGain < options.GainTolerance * found.SumOfSquares) {
        found.Reason = StopReason::GainBelowNoise;
        break;
      }
    }
    Real promised = 0;  // the fall of the sum of squares the linear model predicts for this step
    for (int j = 0; j < dimension && stepped; ++j) {
      const Real taken = static_cast<Real>(next[j]) - found.X[j];
      Real curved = 0;
      for (int k = 0; k < dimension; ++k) curved += curvature(j, k) * (static_cast<Real>(next[k]) - found.X[k]);
      promised -= taken * (2 * gradient[j] + curved);
    }
    if (stepped) ++found.Evaluations;
    if (stepped && problem.Residuals(next, trial)) {
      const Real reduction = Reduction(current, trial);
      if (reduction > 0) {
        // The gain against what the linear model promised steers the damping.
        const Real ratio = promised > 0 ? reduction / promised : 1;
        damping *= std::max(Real{1} / 3, 1 - std::pow(2 * std::min(ratio, Real{1}) - 1, 3));
        growth = 2;
        found.X = next;
        found.SumOfSquares = SumOfSquares(trial);
        std::swap(current, trial);
        curvature = current.Curvature;
        gradient = current.Gradient;
        continue;
      }
    }
    damping *= growth;
    growth *= 2;
    if (damping > DampingLimit) {
      found.Reason = StopReason::NoDownhillStep;
      break;
    }
  }
  if (found.SumOfSquares == 0) found.Reason = StopReason::ExactFit;
  return found;
}

}  // namespace ivcurve
