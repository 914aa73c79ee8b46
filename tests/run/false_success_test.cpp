// Curves no cell gives, which the fit must refuse with what is wrong, never
// fit with a photocurrent below zero and exit as if all were well; and notes
// that hold whatever the value they stand beside.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/errors.h"
#include "run/fit_run.h"
#include "support/expect_error.h"
#include "tests/fit/synthetic_curves.h"

namespace ivcurve {
namespace {

constexpr int LinePoints = 20;

std::vector<SweepSample> Line(double offset, double slope) {
  std::vector<SweepSample> points;
  for (int i = 0; i < LinePoints; ++i) points.push_back({0.05 * i, offset + slope * 0.05 * i});
  return points;
}

struct Refused {
  const char* Name;
  std::vector<SweepSample> Points;
  std::string Message;
};

class FalseSuccess : public ::testing::TestWithParam<Refused> {};

TEST_P(FalseSuccess, IsRefusedWithWhatIsWrong) {
  EXPECT_ERROR(FitMeasuredCurve(GetParam().Points, 1, 300), EFitError, GetParam().Message);
}

std::vector<SweepSample> WithOne(std::vector<SweepSample> points, std::size_t at, double I) {
  points[at].I = I;
  return points;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FalseSuccess,
    ::testing::Values(
        // A resistor carrying forward current at 0 V: only a negative photocurrent would give it.
        Refused{"StraightLineThroughOneAmpere", Line(1, 1),
                "no single-diode cell reproduces the curve: the best fit misses it by 0.519 A (RMSE), 54.6 % of its "
                "current 0.95 A; check the current's sign, its unit and the columns read"},
        // A constant forward current: the span is zero, its own current the scale.
        Refused{"ConstantForwardCurrent", Line(0.002, 0),
                "no single-diode cell reproduces the curve: the best fit misses it by 0.00104 A (RMSE), 51.9 % of its "
                "current 0.002 A; check the current's sign, its unit and the columns read"},
        // No current at all, as a column of zeros read for the current gives: no
        // scale to measure the fit against, and nothing to fit.
        Refused{"ZeroCurrentThroughout", Line(0, 0),
                "every current is zero (below 1e-18 A): there is no curve to fit; check the columns read and the "
                "current's unit"},
        Refused{"ZeroCurrentBesideATinyOne", WithOne(Line(0, 0), 3, -1e-300),
                "every current is zero (below 1e-18 A): there is no curve to fit; check the columns read and the "
                "current's unit"},
        // An overflowed reading: named by its place, before any sum of squares overflows.
        Refused{"AReadingOf1e308", WithOne(Line(-0.01, 0.001), 7, 1e308),
                "the point 8 (0.35 V, 1e+308 A) lies beyond 1e+100 V or A, far outside any cell: check its unit and "
                "the columns read"}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.Name); });

// Each note of a parameter the noise leaves open holds for the value shown:
// one that may be zero says "may", never that it is.
TEST(FitNotes, NeverContradictTheValueTheyStandBeside) {
  const CellParameters truth{1, 30e-3, 0.001, 1500, 1.2, 300, 3e-11};  // Rs far below what the noise shows
  testing::GaussianNoise noise(17);
  const FitResult fit = FitCell(testing::NoisyCurveToVoc(truth, 100, noise), truth.S, truth.T);
  const ParameterEstimate& rs = fit.Estimate(FittedParameter::Rs);
  ASSERT_FALSE(rs.Determined);
  EXPECT_NE(rs.Value, 0);
  EXPECT_EQ(rs.Note, "the series resistance may be zero within the noise");
  EXPECT_LE(rs.Low, 0);
  EXPECT_GE(rs.High, rs.Value);
}

// A noisy dark curve wants no photocurrent: it stays at its bound, zero,
// within the noise, and is never given below it.
TEST(FitNotes, ADarkCurvesPhotocurrentIsNeverBelowZero) {
  const CellParameters dark{1, 0, 2, 1500, 1.2, 300, 3e-11};
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    testing::GaussianNoise noise(seed);
    std::vector<SweepSample> points = testing::ExactCurve(dark, -0.3, 0.75, 100);
    for (SweepSample& p : points) p.I += noise(1e-6);
    const CheckedFit fit = FitMeasuredCurve(points, dark.S, dark.T);
    EXPECT_GE(fit.Result.Cell.Jph, 0) << seed;
    EXPECT_FALSE(fit.Result.Estimate(FittedParameter::Jph).Note.empty()) << seed;
  }
}

}  // namespace
}  // namespace ivcurve
