#include "core/grid_lag.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "run/simulation.h"
#include "support/default_cell.h"

namespace ivcurve {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Figures of either kind, shown or exact, as far as the comparison reads them.
template <typename Figures>
Figures With(double pmax, double ff, double roc, double rsc) {
  Figures figures{};
  figures.Pmax = pmax;
  figures.FF = ff;
  figures.Roc = roc;
  figures.Rsc = rsc;
  return figures;
}
const auto Exact = With<ExactFigures>;
const auto Shown = With<FiguresOfMerit>;

std::string Names(const std::vector<GridLag>& lags) {
  std::string names;
  for (const GridLag& lag : lags) names += std::string(names.empty() ? "" : " ") + lag.Name;
  return names;
}

TEST(FindGridLags, NamesTheFiguresOffByMoreThanOnePercentInOrder) {
  const ExactFigures exact = Exact(0.004, 0.8, -20, 50000);
  const struct {
    const char* Case;
    FiguresOfMerit Shown;
    const char* Lagging;
  } cases[] = {
      {"equal", Shown(0.004, 0.8, -20, 50000), ""},
      {"under one percent is no lag", Shown(0.003964, 0.8072, -20.18, 49550), ""},
      {"just over", Shown(0.0039599, 0.8, -20, 50000), "Pmax"},
      {"a negative slope by its magnitude", Shown(0.004, 0.8, -20.21, 50000), "Roc"},
      {"the grid's Rsc of a lagging cell", Shown(0.004, 0.8, -20, 999999.999658994), "Rsc"},
      {"all four", Shown(0.003, 0.25, -10, 1000), "Pmax FF Roc Rsc"},
      {"undefined figures are not compared", Shown(NaN, NaN, NaN, 1000), "Rsc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    EXPECT_EQ(Names(FindGridLags(c.Shown, exact)), c.Lagging);
  }
  EXPECT_EQ(Names(FindGridLags(Shown(0.003, 0.25, -10, 1000), Exact(NaN, NaN, NaN, NaN))), "");
}

TEST(GridLagText, IsOneLineWithTheExactValuesAndTheirUnits) {
  const std::vector<GridLag> lags = {{"Pmax", "W", 0.00316668834874174, 0.0034549789528175953},
                                     {"FF", "", 0.7387, 0.77387423373504294},
                                     {"Rsc", "Ohm", 999.999999658994, 50009.883097259029}};
  EXPECT_EQ(GridLagText(lags, '.'),
            "the 1 nA grid lags the exact curve by over 1 %: Pmax exact 0.00345498 W, FF exact 0.773874, "
            "Rsc exact 50009.9 Ohm");
  EXPECT_EQ(GridLagText({lags[2]}, ','), "the 1 nA grid lags the exact curve by over 1 %: Rsc exact 50009,9 Ohm");
  EXPECT_EQ(GridLagText({}, '.'), "");
}

// Sweeps as the window runs them, against exact values from 40-digit mpmath
// (the cell's equation solved for I at each V, dV/dI at V = 0, and -I*V
// maximised): Rs = 2 gives Rsc 50001.9583019492062 Ohm, the default cell
// Pmax 0.00345497895281759530 W.
TEST(GridLagsOf, SaysWhereTheSweepLagsTheCellsExactCurve) {
  CellParameters rs2 = DefaultCell;
  rs2.Rs = 2;
  const struct {
    const char* Case;
    CellParameters Cell;
    VoltageRange Range;
    const char* Lagging;
    double ExactOfFirst;
  } cases[] = {
      {"the default cell", DefaultCell, {}, "", 0},
      {"Rs = 2", rs2, {}, "Rsc", 50001.9583019492062},
      {"a 1 uV step", DefaultCell, {-0.2, 0.9, 1e-6}, "Pmax FF Rsc", 0.00345497895281759530},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const RunOutcome outcome = SimulateCell(c.Cell, [](const SweepSample&) {}, SearchMethod::Fast,
                                            MaxSweepEvaluations, {c.Range, DefaultIrradiance, MissingOpenCircuit::Raise});
    const std::vector<GridLag> lags = GridLagsOf(c.Cell, outcome.Figures, DefaultIrradiance);
    EXPECT_EQ(Names(lags), c.Lagging);
    if (!lags.empty()) EXPECT_NEAR(lags[0].Exact, c.ExactOfFirst, 1e-12 * c.ExactOfFirst);
  }
}

TEST(GridLagsOf, IsEmptyWhereTheExactCurveHasNoFigures) {
  CellParameters negative = DefaultCell;
  negative.Jph = -10e-3;  // its current never reaches zero
  EXPECT_TRUE(GridLagsOf(negative, Shown(0.003, 0.25, -10, 1000), DefaultIrradiance).empty());
}

}  // namespace
}  // namespace ivcurve
