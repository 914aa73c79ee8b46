// The direct trial currents against literal stepping, the slow and obviously
// correct reference, from many starts: inside binades, across binade
// boundaries and zero, and for negative currents.

#include "core/search/trial_currents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/search/literal_scan.h"

namespace ivcurve {
namespace {

constexpr std::uint32_t Seed = 7;

// Steps start, k times, the way the scan does, checking every trial current.
void ExpectLiteralStepping(double start, std::int64_t steps) {
  TrialCurrents trials(start);
  ASSERT_EQ(trials.At(0), start);
  double literal = start;
  for (std::int64_t k = 1; k <= steps; ++k) {
    literal = RaisedTrialCurrent(literal);
    ASSERT_EQ(trials.At(k), literal) << "start " << start << ", step " << k;
  }
}

TEST(TrialCurrents, ReplaysTheStepFromMinusFiveMilliamperes) {
  // Sums between 2^-8 and 2^-7 in magnitude lie on the grid 2^-60; each step
  // adds 1152921505 units of it.
  const double increment = std::ldexp(1152921505.0, -60);
  EXPECT_EQ(increment, 1.0000000003410059e-9);
  TrialCurrents trials(-5e-3);
  EXPECT_EQ(trials.At(1), -5e-3 + increment);
  EXPECT_EQ(trials.At(1'000'000), -5e-3 + 1e6 * increment);
}

TEST(TrialCurrents, MatchStepsFromStartsOverManyOrdersOfMagnitude) {
  std::mt19937_64 random(Seed);
  std::uniform_real_distribution<double> exponent(-10, 1);
  for (int i = 0; i < 200; ++i) {
    const double magnitude = std::pow(10.0, exponent(random));
    ExpectLiteralStepping(i % 2 ? magnitude : -magnitude, 20'000);
  }
}

// Starts a few steps below a binade boundary of the sums, on either side of zero.
TEST(TrialCurrents, MatchStepsAcrossBinadeBoundaries) {
  std::mt19937_64 random(Seed);
  std::uniform_int_distribution<int> stepsBefore(0, 40);
  for (int binade = -28; binade <= 2; ++binade) {
    const double boundary = std::ldexp(1.0, binade);
    const double below = boundary - SearchStep * stepsBefore(random);
    ExpectLiteralStepping(below, 200);                                  // rising into the next binade
    ExpectLiteralStepping(-boundary - SearchStep * stepsBefore(random), 200);  // shrinking out of one
  }
}

// Starts that cross zero. The one binade whose steps meet ties (sums between
// 2^-29 and 2^-28) lies here; it is narrower than two steps.
TEST(TrialCurrents, MatchStepsThroughZero) {
  std::mt19937_64 random(Seed);
  std::uniform_real_distribution<double> start(-2e-8, 4e-9);
  for (int i = 0; i < 2000; ++i) ExpectLiteralStepping(start(random), 40);
}

// The next sample's scan goes on from the step the last one ended at: the
// renumbered currents must be those of a start afresh from that step's current,
// also where the step lies in a short run near zero or later runs were reached.
TEST(TrialCurrents, RenumberedGoOnAsAStartFromTheirNewFirstStep) {
  for (const double start : {-5e-3, -1.5e-8, -1e-9, 3e-9, 0.7}) {
    for (const std::int64_t k : {1, 9, 15, 123'456}) {
      TrialCurrents trials(start);
      const double current = trials.At(k);
      trials.At(k + 40);
      trials.RenumberFrom(k);
      TrialCurrents fresh(current);
      for (const std::int64_t j : {0, 1, 2, 39, 40, 41, 1000, 2'000'000}) {
        ASSERT_EQ(trials.At(j), fresh.At(j)) << "start " << start << ", renumbered from " << k << ", step " << j;
      }
    }
  }
}

// Far jumps: the k-th current directly, against k literal steps.
TEST(TrialCurrents, MatchStepsAtFarIndices) {
  std::mt19937_64 random(Seed);
  std::uniform_real_distribution<double> exponent(-9, -1);
  std::uniform_int_distribution<std::int64_t> far(1, 3'000'000);
  for (int i = 0; i < 20; ++i) {
    const double start = -std::pow(10.0, exponent(random));
    const std::int64_t k = far(random);
    double literal = start;
    for (std::int64_t step = 0; step < k; ++step) literal = RaisedTrialCurrent(literal);
    TrialCurrents trials(start);
    EXPECT_EQ(trials.At(k), literal) << "start " << start << ", step " << k;
  }
}

// Where adding the step no longer changes a double (about 1.7e7 A) the scan
// gets stuck; the directly computed currents stop there too.
TEST(TrialCurrents, ReachEndsWhereAStepNoLongerRaisesTheCurrent) {
  const double start = 2e7;
  ASSERT_EQ(RaisedTrialCurrent(start), start);
  TrialCurrents stuck(start);
  EXPECT_EQ(stuck.Reach(5), 0);

  double below = std::ldexp(1.0, 24) - 4e-9;
  std::int64_t steps = 0;
  while (RaisedTrialCurrent(below) != below) {
    below = RaisedTrialCurrent(below);
    ++steps;
  }
  TrialCurrents approaching(std::ldexp(1.0, 24) - 4e-9);
  EXPECT_EQ(approaching.Reach(1'000'000), steps);
  EXPECT_EQ(approaching.At(steps), below);
}

}  // namespace
}  // namespace ivcurve
