// The Explore window: its sliders start at the fields' cell, a move redraws
// the cell's exact curve over the chart at once and changes no field, Apply
// writes the texts into the fields and runs nothing, and closing takes the
// curve away.

#include <QSlider>
#include <QPushButton>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>

#include "chart_menu_fixture.h"
#include "window/explore_scales.h"
#include "window/explore_window.h"

namespace ivcurve {
namespace {

TEST(SliderScales, MapPositionsToValuesAndBack) {
  const struct {
    std::size_t Field;
    int Position;
    double Value;
  } cases[] = {
      {2, 0, 0.01},      {2, 500, std::sqrt(10.0)}, {2, 1000, 1000},  // Rs, logarithmic
      {3, 0, 10},        {3, 1000, 1e8},            {6, 200, 1e-17},                           // Rsh, Jo
      {0, 0, 0.05},      {0, 1000, 5},              {1, 200, 0.01},  // S, Jph, linear
      {4, 400, 1.5},     {5, 500, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Field) + " at " + std::to_string(c.Position));
    const SliderScale& scale = ExploreScales[c.Field];
    EXPECT_NEAR(SliderValue(scale, c.Position), c.Value, 1e-12 * c.Value + 1e-15);
    EXPECT_EQ(SliderPosition(scale, c.Value), c.Position);
  }
  // Beyond the ends, and no number at all, at the nearer end.
  EXPECT_EQ(SliderPosition(ExploreScales[2], 1e9), SliderSteps);
  EXPECT_EQ(SliderPosition(ExploreScales[2], 0), 0);
  EXPECT_EQ(SliderPosition(ExploreScales[2], std::nan("")), 0);
  EXPECT_EQ(SliderValue(ExploreScales[5], -3), 200);
}

class ExploreTest : public ChartMenuTest {};

TEST_F(ExploreTest, RedrawsTheExactCurveLiveAndApplyWritesTheFields) {
  Window().Simulate();  // the current axis spans the default cell's curve
  const int points = Window().Series1->Count();
  Menu().ExploreAction->trigger();
  TExploreWindow* explore = Window().ExploreWindow();
  ASSERT_NE(explore, nullptr);
  EXPECT_TRUE(explore->isVisible());
  // The default cell's curve, from the fields.
  const std::vector<SweepSample> first = Window().Chart1->PreviewCurve();
  ASSERT_FALSE(first.empty());
  EXPECT_NEAR(first.front().I, ExactCurrent(DefaultCell, first.front().V), 1e-15);
  const QImage before = Window().Chart1->grab().toImage();

  explore->Sliders[2]->setValue(SliderPosition(ExploreScales[2], 100));  // Rs
  EXPECT_EQ(explore->Texts()[2], "100");
  CellParameters moved = DefaultCell;
  moved.Rs = 100;
  const std::vector<SweepSample>& now = Window().Chart1->PreviewCurve();
  ASSERT_FALSE(now.empty());
  EXPECT_NEAR(now.back().I, ExactCurrent(moved, now.back().V), 1e-15);
  EXPECT_NE(Window().Chart1->grab().toImage(), before);
  EXPECT_EQ(Window().Edit3->text(), QStringLiteral("10"));  // no field changes before Apply

  explore->findChild<QPushButton*>(QStringLiteral("ApplyButton"))->click();
  EXPECT_EQ(Window().Edit3->text(), QStringLiteral("100"));
  EXPECT_EQ(Window().Series1->Count(), points);  // only "start" runs
  explore->close();
  EXPECT_TRUE(Window().Chart1->PreviewCurve().empty());
}

TEST_F(ExploreTest, StartsAFieldThatIsNoNumberAtItsDefault) {
  Window().Edit4->setText(QStringLiteral("abc"));
  Menu().ExploreAction->trigger();
  EXPECT_EQ(Window().ExploreWindow()->Texts()[3], "50e3");
  EXPECT_FALSE(Window().Chart1->PreviewCurve().empty());
  Window().ExploreWindow()->close();
}

}  // namespace
}  // namespace ivcurve
