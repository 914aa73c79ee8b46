// Fits of two diodes, and what a single-diode fit says of a curve that has
// two: the RTC France cell against the figures of a 60-start least-squares
// search on its exact current, and a dark silicon curve over five decades
// whose second diode (n = 2) carries the current below 0.4 V.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "core/exact_curve.h"
#include "fit/fit_cell.h"
#include "run/measured_curve.h"
#include "support/expect_error.h"
#include "tests/fit/synthetic_curves.h"

namespace ivcurve {
namespace {

constexpr double CellTemperature = 306.15;  // K, 33 °C
constexpr double CellArea = 25.52;          // cm^2
// With n and n2 within 1 to 2, the tool's constants: n2 at its bound 2.
constexpr double TwoDiodeRmse = 7.3262e-4;     // A
constexpr double SingleDiodeRmse = 7.7301e-4;  // A
constexpr double RmseTolerance = 1e-8;         // A, the reference's last digit
// Relative noise of a dark curve's current: a meter's gain error.
constexpr double DarkNoiseShare = 0.01;

std::vector<SweepSample> RtcFrance() {
  std::ifstream file(std::string(IVCURVE_FIT_DATA_DIR) + "/rtc_france.csv", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return ReadMeasuredCurve(text.str(), {{}, CurrentConvention::Generated}).Points;
}

HeldParameters HoldingN2At2() {
  HeldParameters held;
  held[static_cast<int>(FittedParameter::n2)] = 2;
  return held;
}

TEST(TwoDiodeFit, RtcFranceReachesTheOptimumWithBothIdealitiesWithinOneToTwo) {
  for (const HeldParameters& held : {HeldParameters{}, HoldingN2At2()}) {
    const FitResult fit = FitCell(RtcFrance(), CellArea, CellTemperature, held, Weights::Absolute, 2);
    EXPECT_EQ(fit.Diodes, 2);
    EXPECT_STREQ(fit.ModelNameOf(), "two-diode");
    EXPECT_TRUE(fit.Stop == StopReason::GainBelowNoise || fit.Stop == StopReason::StepTooSmall)
        << StopReasonName(fit.Stop);
    EXPECT_NEAR(fit.Rmse, TwoDiodeRmse, RmseTolerance);
    EXPECT_NEAR(fit.Cell.n, 1.372, 5e-4);
    EXPECT_EQ(fit.Cell.n2, 2);
    EXPECT_NEAR(fit.Cell.Rs, 0.03803, 5e-5);
    EXPECT_NEAR(fit.Cell.Rsh, 58.36, 0.01);
    ASSERT_EQ(fit.Estimates.size(), 7u);
    const ParameterEstimate& n2 = fit.Estimate(FittedParameter::n2);
    EXPECT_EQ(n2.Held, held[static_cast<int>(FittedParameter::n2)].has_value());
    if (!n2.Held) EXPECT_EQ(n2.Note, "held at 2 by the range 1 to 2 of a junction's ideality: the curve pulls it further");
    // The others' intervals hold n2 at its bound: finite and around the value.
    for (const FittedParameter p : {FittedParameter::Jph, FittedParameter::Rs, FittedParameter::n}) {
      EXPECT_LT(fit.Estimate(p).Low, fit.Estimate(p).Value);
      EXPECT_GT(fit.Estimate(p).High, fit.Estimate(p).Value);
    }
  }
  const FitResult single = FitCell(RtcFrance(), CellArea, CellTemperature);
  EXPECT_EQ(single.Diodes, 1);
  EXPECT_EQ(single.Estimates.size(), 5u);
  EXPECT_NEAR(single.Rmse, SingleDiodeRmse, RmseTolerance * 10);
}

TEST(TwoDiodeFit, RecoversBothDiodesOfAnExactCurve) {
  CellParameters truth{1, 30e-3, 1.0, 3000, 1.0, 300, 1e-12};
  truth.Jo2 = 1e-8;
  truth.n2 = 2;
  const FitResult fit =
      FitCell(testing::ExactCurve(truth, -0.1, 0.7, 100), truth.S, truth.T, {}, Weights::Absolute, 2);
  EXPECT_LT(fit.Rmse, 1e-14 * truth.Jph);
  EXPECT_NEAR(fit.Cell.Jph / truth.Jph, 1, 1e-9);
  EXPECT_NEAR(fit.Cell.Rs / truth.Rs, 1, 1e-7);
  EXPECT_NEAR(fit.Cell.Rsh / truth.Rsh, 1, 1e-7);
  EXPECT_NEAR(fit.Cell.n, truth.n, 1e-7);
  EXPECT_NEAR(fit.Cell.Jo / truth.Jo, 1, 1e-6);
  EXPECT_NEAR(fit.Cell.n2, truth.n2, 1e-7);
  EXPECT_NEAR(fit.Cell.Jo2 / truth.Jo2, 1, 1e-6);
}

class DarkSiliconCurve : public ::testing::Test {
 protected:
  static std::vector<SweepSample> Points() {
    CellParameters dark{1, 0, 0.5, 1e5, 1.0, 300, 1e-12};
    dark.Jo2 = 1e-8;
    dark.n2 = 2;
    testing::GaussianNoise noise(3);
    std::vector<SweepSample> points;
    for (const SweepSample& p : testing::ExactCurve(dark, 0.05, 0.7, 60)) {
      points.push_back({p.V, p.I * (1 + noise(DarkNoiseShare))});
    }
    return points;
  }
};

TEST_F(DarkSiliconCurve, ASingleDiodeFitSaysASecondDiodeMayExplainIt) {
  for (const Weights weights : {Weights::Absolute, Weights::Relative, Weights::Log}) {
    SCOPED_TRACE(WeightsName(weights));
    const FitResult fit = FitCell(Points(), 1, 300, {}, weights);
    EXPECT_NE(fit.ModelNote.find("the single diode misses the curve's shape; a second diode (--diodes=2) may explain it"),
              std::string::npos)
        << fit.ModelNote;
  }
}

TEST_F(DarkSiliconCurve, RelativeAndLogWeightsFitBothDiodesOverEveryDecade) {
  for (const Weights weights : {Weights::Relative, Weights::Log}) {
    SCOPED_TRACE(WeightsName(weights));
    const FitResult fit = FitCell(Points(), 1, 300, {}, weights, 2);
    EXPECT_EQ(fit.Weighting, weights);
    // The weighted residuals are the noise's: 1 % of each current.
    EXPECT_NEAR(fit.WeightedRmse, DarkNoiseShare, 0.3 * DarkNoiseShare);
    EXPECT_TRUE(fit.ModelNote.empty());
    EXPECT_NEAR(fit.Cell.n, 1, 0.01);
    EXPECT_NEAR(fit.Cell.Jo / 1e-12, 1, 0.1);
    EXPECT_NEAR(fit.Cell.n2, 2, 0.02);
    EXPECT_NEAR(fit.Cell.Jo2 / 1e-8, 1, 0.1);
    EXPECT_NEAR(fit.Cell.Rs / 0.5, 1, 0.02);
    // The intervals are the weighted residuals': they hold the truth.
    EXPECT_LE(fit.Estimate(FittedParameter::n).Low, 1);
    EXPECT_GE(fit.Estimate(FittedParameter::n).High, 1);
  }
}

TEST(TwoDiodeFit, ASingleDiodeFitRefusesToHoldASecondDiode) {
  EXPECT_ERROR(FitCell(RtcFrance(), CellArea, CellTemperature, HoldingN2At2()), EFitError,
               "a single-diode fit has no n2 to hold: fit two diodes (--diodes=2) to hold it");
}

TEST(WeightedFit, RefusesAZeroCurrentItCannotScale) {
  std::vector<SweepSample> points = testing::ExactCurve(testing::PlausibleCells[1], 0.1, 0.6, 20);
  points[3].I = 0;
  for (const Weights weights : {Weights::Relative, Weights::Log}) {
    EXPECT_ERROR(FitCell(points, 1, 300, {}, weights), EFitError,
                 "the point 4 (0.178947368421053 V, 0 A) has no current, which " + WeightsName(weights) +
                     " weights cannot scale: leave it out, or fit with absolute weights");
  }
}

}  // namespace
}  // namespace ivcurve
