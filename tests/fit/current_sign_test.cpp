#include "fit/current_sign.h"

#include <gtest/gtest.h>

#include "support/default_cell.h"
#include "synthetic_curves.h"

namespace ivcurve {
namespace {

// Lit and dark cells, a noisy curve, and the flat part before the knee only:
// the trend tells the convention of each.
TEST(ConventionOfCurve, TellsForwardFromGeneratedForLitAndDarkCells) {
  CellParameters dark = DefaultCell;
  dark.Jph = 0;
  testing::GaussianNoise noise(7);
  const std::vector<std::vector<SweepSample>> curves{
      testing::ExactCurve(DefaultCell, -0.2, 0.9, 50), testing::ExactCurve(DefaultCell, 0, 0.5, 20),
      testing::NoisyCurveToVoc(DefaultCell, 100, noise), testing::ExactCurve(dark, -0.2, 0.9, 50)};
  {
    for (const std::vector<SweepSample>& forward : curves) {
      EXPECT_EQ(ConventionOfCurve(forward), CurrentConvention::Forward);
      const std::vector<SweepSample> generated = CountedForward(forward, CurrentConvention::Generated);
      EXPECT_EQ(ConventionOfCurve(generated), CurrentConvention::Generated);
      EXPECT_EQ(CountedForward(generated, CurrentConvention::Generated)[3].I, forward[3].I);
    }
  }
}

}  // namespace
}  // namespace ivcurve
