// Fits to curves with tracer noise (Gaussian, 0.1 % of Isc, 100 points from
// 0 V to Voc), several noise draws of every plausible cell, with a fixed seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "fit/fit_cell.h"
#include "fit/fit_coordinates.h"
#include "fit/residuals.h"
#include "tests/fit/synthetic_curves.h"

namespace ivcurve {
namespace {

constexpr int CurvePoints = 100;
constexpr int DrawsPerCell = 8;
constexpr unsigned NoiseSeed = 20261215;

// The medians that a plain least-squares fit on the exact current, started
// from a good guess, reaches on such curves in other tools (relative):
// I0 11 %, Rs 1.8 %, n 0.4 %.
constexpr double SaturationCurrentBound = 0.11;
constexpr double SeriesResistanceBound = 0.018;
constexpr double IdealityBound = 0.004;
// The photocurrent is read off the straight stretch near short circuit, with
// the shunt's slope fitted alongside: the intercept of a line through N points
// with noise sigma is known to 2*sigma/sqrt(N) = 2e-4 Isc, whose median
// deviation is 1.35e-4. No least-squares fit can do better; allow for the
// diode's share of the stretch.
constexpr double PhotocurrentBound = 2.5e-4;
// Of about 1000 95 % intervals, the share that covers the truth; its own
// spread is under 1 %, so this admits a slightly optimistic linearisation.
constexpr double LeastCoverage = 0.92;
constexpr double MostCoverage = 0.98;

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

std::array<double, FittedParameterCount> Truth(const CellParameters& c) { return {c.Jph, c.Rs, c.Rsh, c.n, c.Jo}; }

class NoisyCurves : public ::testing::Test {
 protected:
  struct Draw {
    CellParameters Truth;
    std::vector<SweepSample> Points;
    FitResult Fit;
  };

  static void SetUpTestSuite() {
    testing::GaussianNoise noise(NoiseSeed);
    for (int draw = 0; draw < DrawsPerCell; ++draw) {
      for (const CellParameters& cell : testing::PlausibleCells) {
        std::vector<SweepSample> points = testing::NoisyCurveToVoc(cell, CurvePoints, noise);
        const FitResult fit = FitCell(points, cell.S, cell.T);
        draws_.push_back({cell, std::move(points), fit});
      }
    }
  }

  static std::vector<Draw> draws_;
};

std::vector<NoisyCurves::Draw> NoisyCurves::draws_;

TEST_F(NoisyCurves, EveryFitSucceedsWithMedianErrorsWithinTheBounds) {
  std::array<std::vector<double>, FittedParameterCount> errors;
  for (const Draw& d : draws_) {
    const auto truth = Truth(d.Truth);
    for (int p = 0; p < FittedParameterCount; ++p) {
      errors[p].push_back(std::fabs(d.Fit.Estimates[p].Value / truth[p] - 1));
    }
  }
  EXPECT_LE(Median(errors[static_cast<int>(FittedParameter::Jph)]), PhotocurrentBound);
  EXPECT_LE(Median(errors[static_cast<int>(FittedParameter::Rs)]), SeriesResistanceBound);
  EXPECT_LE(Median(errors[static_cast<int>(FittedParameter::n)]), IdealityBound);
  EXPECT_LE(Median(errors[static_cast<int>(FittedParameter::Jo)]), SaturationCurrentBound);
}

TEST_F(NoisyCurves, WithoutAGuessTheFitIsAsGoodAsAPlainFitStartedAtTheTruth) {
  // The plain fit: Levenberg-Marquardt on the exact current from the true
  // parameters. The fit that starts from the curve must end no worse.
  for (const Draw& d : draws_) {
    const LeastSquaresProblem problem{CurrentResiduals(d.Points, d.Truth.T, Weights::Absolute), FitLowerBounds(),
                                      FitUpperBounds()};
    const std::optional<SolverSummary> plain = MinimiseSumOfSquares(problem, FitFromCell(d.Truth), {100});
    ASSERT_TRUE(plain);
    const double plainRmse = std::sqrt(static_cast<double>(plain->SumOfSquares) / CurvePoints);
    EXPECT_LE(d.Fit.Rmse, plainRmse * (1 + 1e-9));
  }
}

TEST_F(NoisyCurves, TheIntervalsCoverTheTruthNineteenTimesInTwenty) {
  int covered = 0;
  int intervals = 0;
  for (const Draw& d : draws_) {
    const auto truth = Truth(d.Truth);
    for (int p = 0; p < FittedParameterCount; ++p) {
      covered += d.Fit.Estimates[p].Low <= truth[p] && truth[p] <= d.Fit.Estimates[p].High;
      ++intervals;
    }
  }
  const double coverage = static_cast<double>(covered) / intervals;
  EXPECT_GE(coverage, LeastCoverage);
  EXPECT_LE(coverage, MostCoverage);
}

}  // namespace
}  // namespace ivcurve
