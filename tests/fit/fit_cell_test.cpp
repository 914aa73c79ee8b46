#include "fit/fit_cell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/exact_curve.h"
#include "core/sweep.h"
#include "tests/fit/synthetic_curves.h"
#include "support/default_cell.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

using testing::ExactCurve;
using testing::PlausibleCells;

// What a fit to a noise-free curve must reach (relative, every parameter).
constexpr double RoundTripTolerance = 1e-9;
constexpr int CurvePoints = 100;
constexpr double Infinity = std::numeric_limits<double>::infinity();

void ExpectRecovered(const CellParameters& truth, const FitResult& fit) {
  EXPECT_EQ(fit.Cell.S, truth.S);
  EXPECT_EQ(fit.Cell.T, truth.T);
  EXPECT_NEAR(fit.Cell.Jph / truth.Jph, 1, RoundTripTolerance);
  EXPECT_NEAR(fit.Cell.Rs / truth.Rs, 1, RoundTripTolerance);
  EXPECT_NEAR(fit.Cell.Rsh / truth.Rsh, 1, RoundTripTolerance);
  EXPECT_NEAR(fit.Cell.n / truth.n, 1, RoundTripTolerance);
  EXPECT_NEAR(fit.Cell.Jo / truth.Jo, 1, RoundTripTolerance);
  for (const ParameterEstimate& e : fit.Estimates) EXPECT_TRUE(e.Determined);
}

class NoiseFreeRoundTrip : public ::testing::TestWithParam<CellParameters> {};

TEST_P(NoiseFreeRoundTrip, RecoversEveryParameter) {
  const CellParameters& truth = GetParam();
  const FitResult fit = FitCell(testing::ExactCurveToVoc(truth, CurvePoints), truth.S, truth.T);
  ExpectRecovered(truth, fit);
  // The exact curve is rounded to doubles, nothing more.
  EXPECT_LT(fit.Rmse, 1e-14 * ComputeExactFigures(truth).Isc);
  // The reported values are the fitted ones, inside their (narrow) intervals.
  EXPECT_EQ(fit.Estimate(FittedParameter::Rs).Value, fit.Cell.Rs);
  for (const ParameterEstimate& e : fit.Estimates) {
    EXPECT_LE(e.Low, e.Value);
    EXPECT_GE(e.High, e.Value);
  }
}

INSTANTIATE_TEST_SUITE_P(PlausibleCells, NoiseFreeRoundTrip, ::testing::ValuesIn(PlausibleCells));

// Raw data: parts of the curve, as shares of Voc, and counts of points.
struct Stretch {
  double From;  // share of Voc
  double To;
  int Points;
};

class RawDataRoundTrip : public ::testing::TestWithParam<Stretch> {};

TEST_P(RawDataRoundTrip, RecoversEveryParameter) {
  for (const int cell : {0, 7, 15}) {
    const CellParameters& truth = PlausibleCells[cell];
    const double voc = ComputeExactFigures(truth).Voc;
    const Stretch& s = GetParam();
    SCOPED_TRACE(cell);
    ExpectRecovered(truth, FitCell(ExactCurve(truth, s.From * voc, s.To * voc, s.Points), truth.S, truth.T));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RawDataRoundTrip,
                         ::testing::Values(Stretch{-0.3, 1.15, 100},  // reverse bias to beyond Voc
                                           Stretch{0.3, 1, 100},      // not from 0 V
                                           Stretch{0, 0.9, 100},      // not up to Voc
                                           Stretch{0.5, 0.8, 100},    // around the knee only
                                           Stretch{1, 1.3, 50},       // beyond Voc only
                                           Stretch{0, 1, 6}));        // six points

TEST(FitCell, TakesPointsInAnyOrderWithRepeatedVoltages) {
  const CellParameters& truth = PlausibleCells[0];
  std::vector<SweepSample> points = ExactCurve(truth, -0.1, 0.95, 60);
  points.insert(points.end(), points.begin(), points.begin() + 30);
  std::reverse(points.begin(), points.end());
  std::rotate(points.begin(), points.begin() + 17, points.end());
  ExpectRecovered(truth, FitCell(points, truth.S, truth.T));
}

// Held at their true values, the others come back as before; held elsewhere,
// the fit moves the others to make up, and the held values stay exactly as
// given, without interval.
TEST(FitCell, HeldParametersKeepTheirValuesAndTheOthersAreFitted) {
  const CellParameters& truth = PlausibleCells[1];
  const std::vector<SweepSample> points = ExactCurve(truth, -0.1, 0.95, 60);
  HeldParameters atTruth;
  atTruth[static_cast<int>(FittedParameter::n)] = truth.n;
  atTruth[static_cast<int>(FittedParameter::Rs)] = truth.Rs;
  const FitResult same = FitCell(points, truth.S, truth.T, atTruth);
  ExpectRecovered(truth, same);
  EXPECT_EQ(same.Cell.n, truth.n);
  EXPECT_EQ(same.Cell.Rs, truth.Rs);

  HeldParameters elsewhere;
  elsewhere[static_cast<int>(FittedParameter::n)] = truth.n * 1.05;
  elsewhere[static_cast<int>(FittedParameter::Rsh)] = Infinity;
  const FitResult moved = FitCell(points, truth.S, truth.T, elsewhere);
  EXPECT_EQ(moved.Cell.n, truth.n * 1.05);
  EXPECT_EQ(moved.Cell.Rsh, Infinity);
  EXPECT_GT(moved.Rmse, 0);
  for (const FittedParameter p : {FittedParameter::n, FittedParameter::Rsh}) {
    const ParameterEstimate& e = moved.Estimate(p);
    EXPECT_TRUE(e.Held);
    EXPECT_EQ(e.Note, HeldNote);
    EXPECT_TRUE(std::isnan(e.Low) && std::isnan(e.High));
  }
  EXPECT_FALSE(moved.Estimate(FittedParameter::Jo).Held);
  EXPECT_LT(moved.Estimate(FittedParameter::Jo).Low, moved.Estimate(FittedParameter::Jo).High);

  HeldParameters negative;
  negative[static_cast<int>(FittedParameter::Rs)] = -1;
  EXPECT_ERROR(FitCell(points, truth.S, truth.T, negative), EFitError, "the held Rs must be zero or positive, not -1");
}

TEST(FitCell, TheWindowsVoltageGridIsFittedToo) {
  // The window sweeps -0.2 V to 0.9 V in 1 mV steps (here with exact currents).
  const CellParameters& truth = PlausibleCells[0];
  ExpectRecovered(truth, FitCell(ExactCurve(truth, -0.2, 0.9, 1101), truth.S, truth.T));
}

TEST(FitCell, TheWindowsOwnSweepIsFittedLikeANoisyCurve) {
  // Its currents sit on a 1 nA search grid and lag behind at the sweep's
  // start: a fit to them lands near the cell, not on it.
  const CellParameters& truth = PlausibleCells[0];
  std::vector<SweepSample> points;
  RunSweep(truth, [&points](const SweepSample& s) { points.push_back({s.V, s.I}); });
  const FitResult fit = FitCell(points, truth.S, truth.T);
  EXPECT_LT(fit.Rmse, 1e-6);
  EXPECT_NEAR(fit.Cell.Jph / truth.Jph, 1, 1e-3);
  EXPECT_NEAR(fit.Cell.Rs / truth.Rs, 1, 0.01);
  EXPECT_NEAR(fit.Cell.Rsh / truth.Rsh, 1, 0.2);
  EXPECT_NEAR(fit.Cell.n / truth.n, 1, 0.01);
  EXPECT_NEAR(fit.Cell.Jo / truth.Jo, 1, 0.1);
}

TEST(FitCell, AModuleIsFittedAsOneCellWithTheIdealitiesOfItsCellsAdded) {
  const CellParameters module{243, 36e-3, 0.3, 300, 1.3 * 36, 298.15, 5e-12};  // 36 cells in series
  ExpectRecovered(module, FitCell(testing::ExactCurveToVoc(module, CurvePoints), module.S, module.T));
}

// The exact curves of cells and a module whose thermal voltage takes the
// CODATA constants: fitted with those constants every parameter comes back,
// and the result carries them; fitted with the tool's, n comes out scaled by
// the two constants' k/q.
TEST(FitModule, TakesTheConstantsOfTheThermalVoltage) {
  for (const double Ns : {1.0, 36.0}) {
    CellParameters truth = PlausibleCells[7];
    truth.Ns = Ns;
    truth.Constants = CodataConstants;
    SCOPED_TRACE(Ns);
    const std::vector<SweepSample> points = testing::ExactCurveToVoc(truth, CurvePoints);
    const FitResult fit = FitModule(points, truth.S, truth.T, Ns, {}, Weights::Absolute, 1, CodataConstants);
    ExpectRecovered(truth, fit);
    EXPECT_EQ(fit.Cell.Ns, Ns);
    EXPECT_EQ(fit.Cell.Constants.Boltzmann, CodataConstants.Boltzmann);
    EXPECT_EQ(fit.Cell.Constants.Charge, CodataConstants.Charge);
    const FitResult tool = FitModule(points, truth.S, truth.T, Ns);
    // (1.380649e-23/1.602176634e-19)/(1.381e-23/1.602e-19) by mpmath, 17 digits
    EXPECT_NEAR(tool.Cell.n / truth.n, 0.99963561809967953, 1e-9);
  }
}

TEST(FitCell, AFlatCurveIsFittedWithoutADiode) {
  // Nothing to read Voc from and no diode for the grid's linear part: the
  // fallback starts from a diode too small to see, and the shunt vanishes.
  std::vector<SweepSample> points;
  for (int i = 0; i < 20; ++i) points.push_back({0.03 * i, -0.03});
  const FitResult fit = FitCell(points, 1, 300);
  EXPECT_NEAR(fit.Cell.Jph, 0.03, 1e-15);
  EXPECT_LT(fit.Rmse, 1e-15);
  EXPECT_EQ(fit.Cell.Rsh, Infinity);
  EXPECT_FALSE(fit.Estimate(FittedParameter::Rsh).Determined);
  EXPECT_FALSE(fit.Estimate(FittedParameter::n).Determined);
}

TEST(FitCell, ADarkCurveHasNoFeaturesYetTheFallbackFitsIt) {
  // No generated current anywhere: nothing to read Isc or Voc from.
  const CellParameters dark{1, 0, 2, 1500, 1.2, 300, 3e-11};
  const FitResult fit = FitCell(ExactCurve(dark, -0.3, 0.75, CurvePoints), dark.S, dark.T);
  EXPECT_NEAR(fit.Cell.Rs / dark.Rs, 1, RoundTripTolerance);
  EXPECT_NEAR(fit.Cell.Rsh / dark.Rsh, 1, RoundTripTolerance);
  EXPECT_NEAR(fit.Cell.n / dark.n, 1, RoundTripTolerance);
  EXPECT_NEAR(fit.Cell.Jo / dark.Jo, 1, RoundTripTolerance);
  EXPECT_FALSE(fit.Estimate(FittedParameter::Jph).Determined);
  EXPECT_LE(fit.Estimate(FittedParameter::Jph).Low, 0);
  EXPECT_GE(fit.Estimate(FittedParameter::Jph).High, 0);
}

// With noise of 0.1 % of Isc, a parameter below the noise is reported as such
// and the others are still fitted.
struct HiddenParameter {
  CellParameters Cell;
  FittedParameter Hidden;
};

class NoisyCurveWithAHiddenParameter : public ::testing::TestWithParam<HiddenParameter> {};

TEST_P(NoisyCurveWithAHiddenParameter, MarksItUndetermined) {
  const CellParameters& truth = GetParam().Cell;
  testing::GaussianNoise noise(17);
  const FitResult fit = FitCell(testing::NoisyCurveToVoc(truth, CurvePoints, noise), truth.S, truth.T);
  for (int p = 0; p < FittedParameterCount; ++p) {
    const auto parameter = static_cast<FittedParameter>(p);
    SCOPED_TRACE(FittedParameterName(parameter));
    EXPECT_EQ(fit.Estimate(parameter).Determined, parameter != GetParam().Hidden);
  }
  EXPECT_NEAR(fit.Cell.n / truth.n, 1, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoisyCurveWithAHiddenParameter,
    ::testing::Values(HiddenParameter{{1, 30e-3, 0, 1500, 1.2, 300, 3e-11}, FittedParameter::Rs},
                      HiddenParameter{{1, 30e-3, 2, Infinity, 1.2, 300, 3e-11}, FittedParameter::Rsh},
                      HiddenParameter{{1, 30e-3, 2, 1e7, 1.2, 300, 3e-11}, FittedParameter::Rsh}));

// A lit cell under a noise of 1 % of Isc: the diode shows plainly,
// but n and Jo trade against each other, and the notes say so.
TEST(FitCell, AVisibleDiodeWhoseNAndJoTradeIsNotCalledMissing) {
  const CellParameters truth = DefaultCell;
  testing::GaussianNoise noise(5);
  std::vector<SweepSample> points = testing::ExactCurveToVoc(truth, 100);
  for (SweepSample& p : points) p.I += noise(1e-2 * ComputeExactFigures(truth).Isc);
  const FitResult fit = FitCell(points, truth.S, truth.T);
  const ParameterEstimate& jo = fit.Estimate(FittedParameter::Jo);
  ASSERT_FALSE(jo.Determined) << jo.Low << " " << jo.High;
  EXPECT_EQ(jo.Note, "Jo trades against n within the noise: the curve fixes the diode's current, not each of them");
}

TEST(FitCell, AStraightLineDeterminesNoParameter) {
  // A lit resistor: Iph, Rs and Rsh trade against each other, and no diode shows.
  std::vector<SweepSample> points;
  for (int i = 0; i < 20; ++i) points.push_back({0.01 * i, 0.01 * i / 15 - 0.03});
  const FitResult fit = FitCell(points, 1, 300);
  for (const ParameterEstimate& e : fit.Estimates) EXPECT_FALSE(e.Determined);
  EXPECT_LT(fit.Rmse, 1e-15);
}

TEST(FitCell, FivePointsLeaveNoIntervals) {
  const CellParameters& truth = PlausibleCells[1];
  const FitResult fit = FitCell(testing::ExactCurveToVoc(truth, 5), truth.S, truth.T);
  EXPECT_FALSE(fit.HasIntervals);
  EXPECT_TRUE(std::isnan(fit.Estimate(FittedParameter::n).Low));
  EXPECT_NEAR(fit.Cell.n / truth.n, 1, 1e-6);
}

struct BadInput {
  std::vector<SweepSample> Points;
  double S;
  double T;
  const char* Message;
};

class FitCellRejects : public ::testing::TestWithParam<BadInput> {};

TEST_P(FitCellRejects, WithAClearMessage) {
  EXPECT_ERROR(FitCell(GetParam().Points, GetParam().S, GetParam().T), EFitError, GetParam().Message);
}

const std::vector<SweepSample> FivePoints{{0, -1}, {0.1, -0.99}, {0.2, -0.97}, {0.3, -0.8}, {0.4, 0.2}};

INSTANTIATE_TEST_SUITE_P(
    Table, FitCellRejects,
    ::testing::Values(
        BadInput{FivePoints, 0, 300, "the cell area S must be positive, not 0"},
        BadInput{FivePoints, -1, 300, "the cell area S must be positive, not -1"},
        BadInput{FivePoints, Infinity, 300, "the cell area S must be positive, not inf"},
        BadInput{FivePoints, 1, std::nan(""), "the temperature T must be positive, not nan"},
        BadInput{FivePoints, 1, -273.15, "the temperature T must be positive, not -273.15"},
        BadInput{{{0, -1}, {0.1, -0.99}, {0.1, -0.98}, {0.3, -0.8}, {0.4, 0.2}}, 1, 300,
                 "the curve has 4 distinct voltages; the fit needs at least 5"},
        BadInput{{}, 1, 300, "the curve has 0 distinct voltages; the fit needs at least 5"},
        BadInput{{{0, -1}, {0.1, Infinity}, {0.2, -0.97}, {0.3, -0.8}, {0.4, 0.2}}, 1, 300,
                 "the point 2 (0.1 V, inf A) is not finite"},
        // Kilovolts across one junction: every diode overflows.
        BadInput{{{0, 1e-3}, {1000, 1e-3}, {2000, 1e-3}, {3000, 1e-3}, {60000, 1e-3}}, 1, 300,
                 "no single-diode cell reproduces the curve: from every start the model's current overflows "
                 "or has no value at some of its voltages"}));

}  // namespace
}  // namespace ivcurve
