#include "chart/run_log.h"

#include <gtest/gtest.h>

#include "tests/chart/chart_runs.h"

namespace ivcurve {
namespace {

TEST(RunName, NamesWhatDiffersFromTheRunBefore) {
  CellParameters rsAndN = WithRs(DefaultCell, 20);
  rsAndN.n = 1.3;
  CellParameters jo = DefaultCell;
  jo.Jo = 2.5e-12;
  struct Case {
    const CellParameters* Before;
    CellParameters Cell;
    int Number;
    const char* Name;
  };
  const Case cases[] = {
      {nullptr, DefaultCell, 1, "run 1"},
      {&DefaultCell, DefaultCell, 3, "run 3"},
      {&DefaultCell, WithRs(DefaultCell, 20), 2, "Rs = 20"},
      {&DefaultCell, rsAndN, 2, "Rs = 20, n = 1.3"},
      {&DefaultCell, jo, 2, "Jo = 2.5E-12"},
      {&DefaultCell, WithRs(DefaultCell, 0.125), 2, "Rs = 0.125"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunName(c.Before, c.Cell, c.Number), c.Name);
  }
}

TEST(RunLog, KeepsEachRunsPointsInSweepOrderAndEmptiesWithSeries1) {
  TChart chart;
  chart.BeginRun(DefaultCell);
  chart.AddRunPoint({0.2, -1});
  chart.AddRunPoint({0.3, -2});
  chart.BeginRun(WithRs(DefaultCell, 20));
  chart.AddRunPoint({0.25, -3});
  const std::vector<ChartRun>& runs = chart.Runs().Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Number, 1);
  const std::vector<std::vector<SweepSample>> points = chart.Runs().PointsByRun();
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].size(), 2u);
  EXPECT_FALSE(runs[0].Figures.has_value());  // never completed
  EXPECT_EQ(runs[1].Name, "Rs = 20");
  ASSERT_EQ(points[1].size(), 1u);
  EXPECT_EQ(points[1][0].I, -3);
  EXPECT_EQ(chart.Series(0).Count(), 3);
  EXPECT_EQ(chart.Series(0).YValue(1), -3);  // ordered by voltage there

  chart.Series(0).Clear();
  EXPECT_TRUE(chart.Runs().Empty());
}

// Rsh = 0 fails before the sweep's first point: the run after it was "run 3"
// and was named against the failed cell.
TEST(RunLog, ARunThatFailedBeforeItsFirstPointTakesNoNumber) {
  TChart chart;
  AddRun(chart, DefaultCell);
  CellParameters noShunt = DefaultCell;
  noShunt.Rsh = 0;
  chart.BeginRun(noShunt);  // the run fails: no point, no figures
  AddRun(chart, DefaultCell);
  const std::vector<ChartRun>& runs = chart.Runs().Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].Number, 2);
  EXPECT_EQ(runs[1].Name, "run 2");

  // A run that failed after some points keeps them, and its number.
  chart.BeginRun(WithRs(DefaultCell, 20));
  chart.AddRunPoint({0.1, -0.004});
  AddRun(chart, DefaultCell);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[2].Number, 3);
  EXPECT_EQ(runs[3].Number, 4);
}

}  // namespace
}  // namespace ivcurve
