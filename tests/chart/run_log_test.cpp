#include "chart/run_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
  // With no earlier cell, or an unchanged one, the name falls back to the run number; otherwise it
  // lists just the changed parameters.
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

// The points live in Series1 alone, ordered by voltage: each run's are read
// back from there in the order the run added them, whatever else is in the
// series between them.
TEST(RunLog, ReadsEachRunsPointsInSweepOrderFromTheSeries) {
  TChart chart;
  TPointSeries& series1 = chart.Series(0);
  std::vector<std::vector<SweepSample>> added;
  const auto run = [&](const std::vector<SweepSample>& points, bool withStrayPoints) {
    chart.BeginRun(DefaultCell);
    added.emplace_back();
    for (const SweepSample& point : points) {
      chart.AddRunPoint(point);
      added.back().push_back(point);
      // Points added to the series itself belong to no run.
      if (withStrayPoints) series1.AddXY(point.V, 7);
    }
  };
  run({{-0.2, -5}, {0, -4}, {0.5, -3}, {0.9, 1}}, false);
  run({{-0.2, -6}, {0, -5}, {0.5, -4}, {0.9, 0}}, true);  // interleaved with the first run's
  run({{0.5, 2}, {-0.2, -1}, {0.30000000000000004, -2}, {0.3, -3}}, false);  // not in voltage order
  run({{0.25, std::nan("")}, {0.25, 3}}, true);  // equal voltages, a NaN current
  EXPECT_EQ(series1.Count(), 14 + 6);
  const std::vector<std::vector<SweepSample>> points = chart.Runs().PointsByRun();
  ASSERT_EQ(points.size(), added.size());
  for (std::size_t k = 0; k < added.size(); ++k) {
    ASSERT_EQ(points[k].size(), added[k].size()) << "run " << k + 1;
    for (std::size_t i = 0; i < added[k].size(); ++i) {
      EXPECT_EQ(points[k][i].V, added[k][i].V) << "run " << k + 1 << ", point " << i;
      if (!std::isnan(added[k][i].I)) EXPECT_EQ(points[k][i].I, added[k][i].I) << "run " << k + 1;
      else EXPECT_TRUE(std::isnan(points[k][i].I));
    }
  }

  // Emptied, the series and the log fill again from the start; a point added
  // with no run begun is the series' alone.
  series1.Clear();
  chart.AddRunPoint({0.1, -1});
  EXPECT_TRUE(chart.Runs().Empty());
  chart.BeginRun(DefaultCell);
  chart.AddRunPoint({0.2, -2});
  chart.AddRunPoint({0.05, -3});
  EXPECT_EQ(chart.Runs().Runs().back().Number, 1);
  const std::vector<std::vector<SweepSample>> again = chart.Runs().PointsByRun();
  ASSERT_EQ(again.size(), 1u);
  ASSERT_EQ(again[0].size(), 2u);
  EXPECT_EQ(again[0][0].I, -2);
  EXPECT_EQ(again[0][1].I, -3);
  EXPECT_EQ(series1.Count(), 3);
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
