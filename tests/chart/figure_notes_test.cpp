/*
 * Checks how the chart words its figures: which sample is marked as maximum power, how numbers are
 * cut to significant digits, and what the mark texts and the comparison rows say. The inputs are
 * written by hand, so no simulation runs here.
 */
#include "chart/figure_notes.h"

#include <gtest/gtest.h>

namespace ivcurve {
namespace {

TEST(FigureNotes, MaximumPowerSampleIsTheFirstOfTheLargestDelivered) {
  EXPECT_FALSE(MaximumPowerSample({}).has_value());
  EXPECT_FALSE(MaximumPowerSample({{0.5, 0.001}, {0, -0.004}}).has_value());  // none delivers
  // Delivered power is -V * I, here 0.0008, 0.001, 0.0012 and -0.0008 W, so the third sample wins
  // although the first has more current and the second more voltage.
  const std::optional<SweepSample> best =
      MaximumPowerSample({{0.2, -0.004}, {0.5, -0.002}, {0.4, -0.003}, {0.8, 0.001}});
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->V, 0.4);
}

TEST(FigureNotes, TextsWithTheirSignificantDigitsAndSeparator) {
  EXPECT_EQ(SignificantText(0.0049990002, 4, '.'), "0.004999");
  EXPECT_EQ(SignificantText(50001.883, 6, ','), "50001,9");
  EXPECT_EQ(SignificantText(1.5e-12, 4, '.'), "1.5e-12");
  FiguresOfMerit figures{};
  figures.Isc = 0.0049990002;
  figures.Voc = 0.893083;
  figures.Pmax = 0.00345497;
  EXPECT_EQ(MarkTexts(figures, {0.732, -0.00472}, '.'),
            (std::vector<std::string>{"Isc = 0.004999 A", "Voc = 0.8931 V",
                                      "Pmax = 0.003455 W at 0.732 V"}));
}

// The grid's Rsc of the lagging cell beside the slope of the continuous curve.
TEST(FigureNotes, ComparisonShowsTheGridsFigureBesideTheExactOne) {
  FiguresOfMerit shown{};
  shown.Rsc = 999999.999658994;
  ExactFigures exact{};
  exact.Rsc = 50001.883;
  const std::vector<FigureComparison> rows = CompareFigures(shown, exact, '.');
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[4].Name, "Rsc[Ohm]");
  // Ten significant digits here, six in the exact column.
  EXPECT_EQ(rows[4].Shown, "999999.9997");
  EXPECT_EQ(rows[4].Exact, "50001.9");
}

}  // namespace
}  // namespace ivcurve
