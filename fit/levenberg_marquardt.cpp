#include "fit/levenberg_marquardt.h"

#include <algorithm>
#include <cmath>

namespace ivcurve {
namespace {

using Real = long double;
using Vector = std::array<Real, FitDimension>;
using Matrix = std::array<Vector, FitDimension>;

// The first damping, relative to each coordinate's curvature: nearly a
// Gauss-Newton step, which is what a good start deserves.
constexpr Real InitialDamping = 1e-3;
// A step whose every coordinate moves less than this, relative, changes the
// fit by less than a double can show.
constexpr Real StepTolerance = 1e-14;
// Damping past which a step is too short to lower the sum of squares at all:
// the search stands at a minimum within rounding.
constexpr Real DampingLimit = 1e32;
// When the undamped Gauss-Newton step promises to lower the sum of squares by
// less than this share of it, it would move the parameters by about the square
// root (3e-8) of their statistical uncertainty: the search has converged. A
// curve the model fits exactly is unaffected, as there every Gauss-Newton step
// promises to remove most of what is left, down to rounding.
constexpr Real NegligibleGain = 1e-15L;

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

// J^T J and J^T r.
void NormalEquations(const Residuals& r, Matrix& curvature, Vector& gradient) {
  curvature = {};
  gradient = {};
  for (std::size_t i = 0; i < r.Values.size(); ++i) {
    const FitVector& row = r.Rows[i];
    for (int j = 0; j < FitDimension; ++j) {
      gradient[j] += static_cast<Real>(row[j]) * r.Values[i];
      for (int k = 0; k <= j; ++k) curvature[j][k] += static_cast<Real>(row[j]) * row[k];
    }
  }
  for (int j = 0; j < FitDimension; ++j) {
    for (int k = j + 1; k < FitDimension; ++k) curvature[j][k] = curvature[k][j];
  }
}

// Solves (A + damping*diag(scale)) step = -gradient over the free coordinates
// by Cholesky; the others keep a zero step. False when the damped matrix is
// not positive definite (a coordinate the residuals do not depend on).
bool DampedStep(const Matrix& curvature, const Vector& gradient, const Vector& scale, Real damping,
                const std::array<bool, FitDimension>& free, Vector& step) {
  int index[FitDimension];
  int count = 0;
  for (int j = 0; j < FitDimension; ++j) {
    if (free[j]) index[count++] = j;
  }
  Real factor[FitDimension][FitDimension] = {};
  for (int a = 0; a < count; ++a) {
    for (int b = 0; b <= a; ++b) {
      Real sum = curvature[index[a]][index[b]] + (a == b ? damping * scale[index[a]] : 0);
      for (int c = 0; c < b; ++c) sum -= factor[a][c] * factor[b][c];
      if (a == b) {
        if (!(sum > 0)) return false;
        factor[a][a] = std::sqrt(sum);
      } else {
        factor[a][b] = sum / factor[b][b];
      }
    }
  }
  Real solution[FitDimension];
  for (int a = 0; a < count; ++a) {
    Real sum = -gradient[index[a]];
    for (int c = 0; c < a; ++c) sum -= factor[a][c] * solution[c];
    solution[a] = sum / factor[a][a];
  }
  for (int a = count - 1; a >= 0; --a) {
    for (int c = a + 1; c < count; ++c) solution[a] -= factor[c][a] * solution[c];
    solution[a] /= factor[a][a];
  }
  step = {};
  for (int a = 0; a < count; ++a) step[index[a]] = solution[a];
  return true;
}

bool Negligible(const FitVector& from, const FitVector& to) {
  for (int j = 0; j < FitDimension; ++j) {
    if (std::fabs(to[j] - from[j]) > StepTolerance * std::fabs(from[j])) return false;
  }
  return true;
}

}  // namespace

std::optional<MinimumFound> MinimiseSumOfSquares(const ResidualFunction& residuals, FitVector start,
                                                 const FitVector& lower, int maxIterations) {
  for (int j = 0; j < FitDimension; ++j) start[j] = std::max(start[j], lower[j]);
  Residuals current;
  if (!residuals(start, current)) return std::nullopt;
  MinimumFound found{start, SumOfSquares(current), StopReason::IterationLimit};
  Matrix curvature;
  Vector gradient;
  NormalEquations(current, curvature, gradient);
  Vector scale{};
  Real damping = InitialDamping;
  Real growth = 2;
  Residuals trial;
  for (int iteration = 0; iteration < maxIterations && found.SumOfSquares > 0; ++iteration) {
    // Moré's scaling: each coordinate's largest curvature so far.
    std::array<bool, FitDimension> free;
    for (int j = 0; j < FitDimension; ++j) {
      scale[j] = std::max(scale[j], curvature[j][j]);
      free[j] = !(found.X[j] <= lower[j] && gradient[j] > 0);
    }
    Vector step;
    bool stepped = DampedStep(curvature, gradient, scale, damping, free, step);
    FitVector next = found.X;
    for (int j = 0; j < FitDimension && stepped; ++j) {
      next[j] = std::max(static_cast<double>(found.X[j] + step[j]), lower[j]);
    }
    if (stepped && Negligible(found.X, next)) {
      found.Reason = StopReason::StepTooSmall;
      break;
    }
    // The Gauss-Newton step h solves A h = -g, so it promises -2 g.h - h.A.h = -g.h.
    Vector newton;
    if (DampedStep(curvature, gradient, scale, 0, free, newton)) {
      Real newtonGain = 0;
      for (int j = 0; j < FitDimension; ++j) newtonGain -= gradient[j] * newton[j];
      if (newtonGain < NegligibleGain * found.SumOfSquares) {
        found.Reason = StopReason::GainBelowNoise;
        break;
      }
    }
    Real promised = 0;  // the fall of the sum of squares the linear model predicts for this step
    for (int j = 0; j < FitDimension && stepped; ++j) {
      const Real taken = static_cast<Real>(next[j]) - found.X[j];
      Real curved = 0;
      for (int k = 0; k < FitDimension; ++k) curved += curvature[j][k] * (static_cast<Real>(next[k]) - found.X[k]);
      promised -= taken * (2 * gradient[j] + curved);
    }
    if (stepped && residuals(next, trial)) {
      const Real reduction = Reduction(current, trial);
      if (reduction > 0) {
        // The gain against what the linear model promised steers the damping.
        const Real ratio = promised > 0 ? reduction / promised : 1;
        damping *= std::max(Real{1} / 3, 1 - std::pow(2 * std::min(ratio, Real{1}) - 1, 3));
        growth = 2;
        found.X = next;
        found.SumOfSquares = SumOfSquares(trial);
        std::swap(current, trial);
        NormalEquations(current, curvature, gradient);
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
