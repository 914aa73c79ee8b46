#include "fit/levenberg_marquardt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ivcurve {
namespace {

constexpr double Free = -std::numeric_limits<double>::infinity();
// The search stops once a Gauss-Newton step would gain less than 1e-15 of the
// sum of squares (here of order 1): within 3e-8 of the minimum.
constexpr double MinimumTolerance = 1e-7;

// r = (x_j - target_j) for every coordinate, plus a coupling residual that
// ties x_0 and x_1, so that holding one at its bound moves the other.
ResidualFunction Bowl(const FitVector& target) {
  return [target](const FitVector& x, Residuals& r) {
    r.Values.assign(FitDimension + 1, 0);
    r.Rows.assign(FitDimension + 1, FitVector{});
    for (int j = 0; j < FitDimension; ++j) {
      r.Values[j] = x[j] - target[j];
      r.Rows[j][j] = 1;
    }
    r.Values[FitDimension] = x[0] - x[1];
    r.Rows[FitDimension][0] = 1;
    r.Rows[FitDimension][1] = -1;
    return true;
  };
}

TEST(MinimiseSumOfSquares, ReachesAnInnerMinimum) {
  const FitVector target{1, 3, 2, -4, 5};
  const auto found = MinimiseSumOfSquares(Bowl(target), FitVector{0, 0, 0, 0, 0}, {Free, Free, Free, Free, Free}, 100);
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
  const auto found = MinimiseSumOfSquares(Bowl(target), FitVector{10, 10, 10, 10, 10}, {2, Free, Free, 0, Free}, 100);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Reason, StopReason::GainBelowNoise);
  EXPECT_EQ(found->X[0], 2);
  EXPECT_EQ(found->X[3], 0);
  EXPECT_NEAR(found->X[1], 2.5, MinimumTolerance);
}

TEST(MinimiseSumOfSquares, ReturnsNothingWhereTheModelHasNoValueAtTheStart) {
  const ResidualFunction undefined = [](const FitVector&, Residuals&) { return false; };
  EXPECT_FALSE(MinimiseSumOfSquares(undefined, FitVector{}, {Free, Free, Free, Free, Free}, 10));
}

TEST(MinimiseSumOfSquares, RefusesStepsIntoWhereTheModelHasNoValue) {
  // The model has no value for x_2 < 1; the minimum at 0 lies behind that
  // wall, which the search cannot see, only bump into.
  const ResidualFunction walled = [](const FitVector& x, Residuals& r) {
    if (x[2] < 1) return false;
    return Bowl(FitVector{0, 0, 0, 0, 0})(x, r);
  };
  const auto found = MinimiseSumOfSquares(walled, FitVector{5, 5, 5, 5, 5}, {Free, Free, Free, Free, Free}, 200);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Reason, StopReason::StepTooSmall);
  EXPECT_GE(found->X[2], 1);
  EXPECT_LT(found->SumOfSquares, 5 * 25);
}

TEST(MinimiseSumOfSquares, StopsAtAnExactFitWithItsReason) {
  // Without the coupling's pull the bowl's minimum is zero: x_0 = x_1.
  const auto found = MinimiseSumOfSquares(Bowl(FitVector{1, 1, 2, -4, 5}), FitVector{1, 1, 2, -4, 5},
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
  const auto found = MinimiseSumOfSquares(pinned, start, {Free, Free, Free, Free, Free}, 1000);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Reason, StopReason::NoDownhillStep);
  EXPECT_EQ(found->X, start);
}

TEST(MinimiseSumOfSquares, SaysWhenTheIterationsRanOutFirst) {
  // Far from the minimum, one iteration cannot reach it.
  const auto found =
      MinimiseSumOfSquares(Bowl(FitVector{1, 3, 2, -4, 5}), FitVector{1e6, -1e6, 1e6, 1e6, 1e6},
                           {Free, Free, Free, Free, Free}, 1);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Reason, StopReason::IterationLimit);
  EXPECT_FALSE(found->Converged());
}

TEST(MinimiseSumOfSquares, StopsWhenNoStepChangesAnythingAnyMore) {
  // Each coordinate lies 2 below its target, a step of 2e-16 of its size:
  // below what the search counts as a change.
  constexpr double Far = 1e16;
  const auto found = MinimiseSumOfSquares(Bowl(FitVector{Far + 2, Far + 2, Far + 2, Far + 2, Far + 2}),
                                          FitVector{Far, Far, Far, Far, Far}, {Free, Free, Free, Free, Free}, 100);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Reason, StopReason::StepTooSmall);
  EXPECT_EQ(found->X[0], Far);
}

}  // namespace
}  // namespace ivcurve
