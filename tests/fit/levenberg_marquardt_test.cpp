#include "fit/levenberg_marquardt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace ivcurve {
namespace {

constexpr double Free = -std::numeric_limits<double>::infinity();
// The search stops once a Gauss-Newton step would gain less than 1e-15 of the
// sum of squares (here of order 1): within 3e-8 of the minimum.
constexpr double MinimumTolerance = 1e-7;

constexpr double Top = std::numeric_limits<double>::infinity();

// r = (x_j - target_j) for every coordinate, plus a coupling residual that
// ties x_0 and x_1, so that holding one at its bound moves the other. As many
// coordinates as target has.
ResidualFunction Bowl(const FitVector& target) {
  return [target](const FitVector& x, Residuals& r) {
    const std::size_t n = target.size();
    r.Start(static_cast<int>(n), n + 1);
    std::vector<double> row(n);
    for (std::size_t j = 0; j < n; ++j) {
      std::fill(row.begin(), row.end(), 0);
      row[j] = 1;
      r.Add(x[j] - target[j], row.data());
    }
    std::fill(row.begin(), row.end(), 0);
    row[0] = 1;
    row[1] = -1;
    r.Add(x[0] - x[1], row.data());
    r.Finish();
    return true;
  };
}

// The problem of residuals with the bounds lower (upper: none, or as given).
LeastSquaresProblem Problem(ResidualFunction residuals, const FitVector& lower, FitVector upper = {}) {
  if (upper.empty()) upper.assign(lower.size(), Top);
  return LeastSquaresProblem{std::move(residuals), lower, upper};
}

std::optional<SolverSummary> Minimise(ResidualFunction residuals, const FitVector& start, const FitVector& lower,
                                      int iterations, const FitVector& upper = {}) {
  return MinimiseSumOfSquares(Problem(std::move(residuals), lower, upper), start, {iterations});
}

TEST(MinimiseSumOfSquares, ReachesAnInnerMinimum) {
  const FitVector target{1, 3, 2, -4, 5};
  const auto found = Minimise(Bowl(target), FitVector{0, 0, 0, 0, 0}, {Free, Free, Free, Free, Free}, 100);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Reason, StopReason::GainBelowNoise);
  // The coupling pulls x_0 and x_1 together: (1 + 3)/2 +- 2/3.
  EXPECT_NEAR(found->X[0], 5.0 / 3, MinimumTolerance);
  EXPECT_NEAR(found->X[1], 7.0 / 3, MinimumTolerance);
  EXPECT_NEAR(found->X[3], -4, MinimumTolerance);
}

TEST(MinimiseSumOfSquares, StopsOnABoundAndOptimisesTheRestAgainstIt) {
  // Unbounded, x_3 would go to -4 and x_0 to 5/3; with x_0 >= 2 and x_3 >= 0
  // both sit on their bounds and x_1 takes the best value given x_0 = 2.
  const FitVector target{1, 3, 2, -4, 5};
  const auto found = Minimise(Bowl(target), FitVector{10, 10, 10, 10, 10}, {2, Free, Free, 0, Free}, 100);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Reason, StopReason::GainBelowNoise);
  EXPECT_EQ(found->X[0], 2);
  EXPECT_EQ(found->X[3], 0);
  EXPECT_NEAR(found->X[1], 2.5, MinimumTolerance);
}

TEST(MinimiseSumOfSquares, ReturnsNothingWhereTheModelHasNoValueAtTheStart) {
  const ResidualFunction undefined = [](const FitVector&, Residuals&) { return false; };
  EXPECT_FALSE(Minimise(undefined, FitVector{0, 0, 0, 0, 0}, {Free, Free, Free, Free, Free}, 10));
}

TEST(MinimiseSumOfSquares, RefusesStepsIntoWhereTheModelHasNoValue) {
  // The model has no value for x_2 < 1; the minimum at 0 lies behind that
  // wall, which the search cannot see, only bump into.
  const ResidualFunction walled = [](const FitVector& x, Residuals& r) {
    if (x[2] < 1) return false;
    return Bowl(FitVector{0, 0, 0, 0, 0})(x, r);
  };
  const auto found = Minimise(walled, FitVector{5, 5, 5, 5, 5}, {Free, Free, Free, Free, Free}, 200);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Reason, StopReason::StepTooSmall);
  EXPECT_GE(found->X[2], 1);
  EXPECT_LT(found->SumOfSquares, 5 * 25);
}

TEST(MinimiseSumOfSquares, StopsAtAnExactFitWithItsReason) {
  // Without the coupling's pull the bowl's minimum is zero: x_0 = x_1.
  const auto found = Minimise(Bowl(FitVector{1, 1, 2, -4, 5}), FitVector{1, 1, 2, -4, 5},
                                          {Free, Free, Free, Free, Free}, 100);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Reason, StopReason::ExactFit);
  EXPECT_TRUE(found->Converged());
}

TEST(MinimiseSumOfSquares, StopsWhenNoStepGoesDownhill) {
  // The model has a value at its start only. A coordinate at zero keeps every
  // damped step from counting as negligible, so the damping rises to its limit.
  const FitVector start{0, 1, 1, 1, 1};
  const ResidualFunction pinned = [start](const FitVector& x, Residuals& r) {
    return x == start && Bowl(FitVector{1, 3, 2, -4, 5})(x, r);
  };
  const auto found = Minimise(pinned, start, {Free, Free, Free, Free, Free}, 1000);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Reason, StopReason::NoDownhillStep);
  EXPECT_EQ(found->X, start);
}

TEST(MinimiseSumOfSquares, SaysWhenTheIterationsRanOutFirst) {
  // Far from the minimum, one iteration cannot reach it.
  const auto found =
      Minimise(Bowl(FitVector{1, 3, 2, -4, 5}), FitVector{1e6, -1e6, 1e6, 1e6, 1e6},
                           {Free, Free, Free, Free, Free}, 1);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Reason, StopReason::IterationLimit);
  EXPECT_FALSE(found->Converged());
}

TEST(MinimiseSumOfSquares, StopsWhenNoStepChangesAnythingAnyMore) {
  // Each coordinate lies 2 below its target, a step of 2e-16 of its size:
  // below what the search counts as a change.
  constexpr double Far = 1e16;
  const auto found = Minimise(Bowl(FitVector{Far + 2, Far + 2, Far + 2, Far + 2, Far + 2}),
                                          FitVector{Far, Far, Far, Far, Far}, {Free, Free, Free, Free, Free}, 100);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Reason, StopReason::StepTooSmall);
  EXPECT_EQ(found->X[0], Far);
}

TEST(MinimiseSumOfSquares, TakesAnyNumberOfCoordinates) {
  // Two and seven coordinates: the coupled pair settles between its targets
  // ((1 + 3)/2 -+ 2/3), every other coordinate on its own.
  for (const FitVector& target : {FitVector{1, 3}, FitVector{1, 3, -2, 4, 0.5, 7, -9}}) {
    const FitVector free(target.size(), Free);
    const auto found = Minimise(Bowl(target), FitVector(target.size(), 0), free, 100);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->X.size(), target.size());
    EXPECT_EQ(found->Reason, StopReason::GainBelowNoise);
    EXPECT_NEAR(found->X[0], 5.0 / 3, MinimumTolerance);
    EXPECT_NEAR(found->X[1], 7.0 / 3, MinimumTolerance);
    for (std::size_t j = 2; j < target.size(); ++j) EXPECT_NEAR(found->X[j], target[j], MinimumTolerance);
  }
}

TEST(MinimiseSumOfSquares, KeepsUpperBoundsAsItKeepsLowerOnes) {
  // x_1 would go to 7/3 and x_4 to 5; capped at 2 and 1, x_0 follows x_1 to 1.5.
  const FitVector target{1, 3, 2, -4, 5};
  const FitVector free(5, Free);
  const auto found = Minimise(Bowl(target), FitVector{0, 0, 0, 0, 0}, free, 100, {Top, 2, Top, Top, 1});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Reason, StopReason::GainBelowNoise);
  EXPECT_EQ(found->X[1], 2);
  EXPECT_EQ(found->X[4], 1);
  EXPECT_NEAR(found->X[0], 1.5, MinimumTolerance);
}

TEST(StopReasonName, NamesEveryReason) {
  const std::pair<StopReason, const char*> cases[] = {{StopReason::ExactFit, "exact-fit"},
                                                      {StopReason::StepTooSmall, "step-too-small"},
                                                      {StopReason::GainBelowNoise, "gain-below-noise"},
                                                      {StopReason::NoDownhillStep, "no-downhill-step"},
                                                      {StopReason::IterationLimit, "iteration-limit"}};
  for (const auto& [reason, name] : cases) EXPECT_EQ(StopReasonName(reason), name);
}

}  // namespace
}  // namespace ivcurve
