#include "fit/model_current.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/exact_curve.h"
#include "fit/fit_coordinates.h"
#include "tests/fit/synthetic_curves.h"

namespace ivcurve {
namespace {

// A central difference of the exact current with this relative step carries
// a truncation error of about step^2 relative, and a rounding error of about
// 1e-16 Isc / step: the two allowances below.
constexpr double DifferenceStep = 1e-5;
constexpr double SlopeTolerance = 1e-6;
constexpr double RoundingAllowance = 1e-10;  // times Isc
// The solved current against the correctly rounded one: a few units of the
// extended format's rounding, far below a double's last place but for
// currents that cancel to near zero.
constexpr double CurrentTolerance = 1e-15;  // relative, or times Isc

const double SharesOfVoc[] = {-0.3, 0.0, 0.5, 0.9, 1.0, 1.1};

// A plausible cell at a share of its Voc, with the solver's cell of its fit coordinates.
struct CellAtVoltage {
  const CellParameters& Cell;
  exact::Cell Solver;
  double Isc;
  double Share;
  double V;
};

template <typename Check>
void ForEachCellAtSharesOfVoc(Check check) {
  for (const CellParameters& cell : testing::PlausibleCells) {
    const exact::Cell solver = SolverCellFromFit(FitFromCell(cell), cell.T);
    const double voc = ComputeExactFigures(cell).Voc;
    const double isc = ComputeExactFigures(cell).Isc;
    for (const double share : SharesOfVoc) check(CellAtVoltage{cell, solver, isc, share, share * voc});
  }
}

TEST(SolveJunction, GivesTheExactCurrentFromAnyStart) {
  ForEachCellAtSharesOfVoc([](const CellAtVoltage& at) {
    const double V = at.V;
    const double truth = ExactCurrent(at.Cell, V);
    // From the voltage itself, from far above and from far below the root.
    for (const exact::Real guess : {exact::Real(V), exact::Real(V + 1), exact::Real(V - 5),
                                    std::numeric_limits<exact::Real>::quiet_NaN()}) {
      const SolvedJunction solved = SolveJunction(at.Solver, V, guess);
      EXPECT_NEAR(static_cast<double>(solved.Terms.Current), truth, CurrentTolerance * std::max(std::fabs(truth), at.Isc))
          << "S = " << at.Cell.S << " at " << at.Share << " Voc from " << static_cast<double>(guess);
      EXPECT_NEAR(static_cast<double>(solved.D), V - truth * at.Cell.Rs, CurrentTolerance * std::max(1.0, std::fabs(V)));
    }
  });
}

TEST(EquationGradient, OverTheSpreadIsTheSlopeOfTheExactCurrent) {
  for (const CellParameters& cell : testing::PlausibleCells) {
    const FitVector x = FitFromCell(cell);
    const exact::Cell solver = SolverCellFromFit(x, cell.T);
    const double voc = ComputeExactFigures(cell).Voc;
    for (const double share : SharesOfVoc) {
      const double V = share * voc;
      const SolvedJunction solved = SolveJunction(solver, V, V);
      double gradient[SingleDiodeDimension];
      EquationGradient(x, solver, solved.D, solved.Terms.Current, solved.Terms, gradient);
      const double spread = static_cast<double>(1 + solver.Rs * solved.Terms.Conductance);
      for (int j = 0; j < SingleDiodeDimension; ++j) {
        FitVector up = x, down = x;
        const double h = DifferenceStep * (x[j] == 0 ? 1 : std::fabs(x[j]));
        up[j] += h;
        down[j] -= h;
        const double difference = (ExactCurrent(CellFromFit(up, cell.S, cell.T), V) -
                                   ExactCurrent(CellFromFit(down, cell.S, cell.T), V)) /
                                  (2 * h);
        const double analytic = gradient[j] / spread;
        // Compared as the current's change over a relative change of 1 in x_j.
        const double tolerance =
            SlopeTolerance * std::fabs(analytic * x[j]) + RoundingAllowance * ComputeExactFigures(cell).Isc;
        EXPECT_NEAR(analytic * x[j], difference * x[j], tolerance)
            << "coordinate " << j << " at " << share << " Voc, S = " << cell.S;
      }
    }
  }
}

// The conductance from a current kept as a double: its rounding, 1e-16 of
// the larger of I and Iph, carries into the diode's current found from it.
constexpr double ConductanceTolerance = 1e-12;  // relative
constexpr double KeptCurrentRounding = 1e-15;   // times Isc, over Vt

TEST(SingleDiodeJunctionAtSolution, GivesTheSolvedJunctionsConductanceFromItsCurrent) {
  ForEachCellAtSharesOfVoc([](const CellAtVoltage& at) {
    const double kept = static_cast<double>(SolveJunction(at.Solver, at.V, at.V).Terms.Current);
    const exact::Real d = at.V - kept * at.Solver.Rs;
    const exact::Junction direct = exact::JunctionAt(at.Solver, d);
    const exact::Junction found = SingleDiodeJunctionAtSolution(at.Solver, d, kept);
    EXPECT_EQ(static_cast<double>(found.Current), kept);
    EXPECT_NEAR(static_cast<double>(found.Conductance), static_cast<double>(direct.Conductance),
                ConductanceTolerance * static_cast<double>(direct.Conductance) +
                    KeptCurrentRounding * at.Isc / static_cast<double>(at.Solver.Vt))
        << "S = " << at.Cell.S << " at " << at.Share << " Voc";
  });
}

TEST(CellFromFit, ZeroShuntConductanceIsNoShuntAndTheCoordinatesRoundTrip) {
  const CellParameters cell{2, 0.03, 0.5, 1000, 1.3, 310, 1e-10};
  const CellParameters back = CellFromFit(FitFromCell(cell), cell.S, cell.T);
  EXPECT_DOUBLE_EQ(back.Jph, cell.Jph);
  EXPECT_DOUBLE_EQ(back.Rsh, cell.Rsh);
  EXPECT_NEAR(back.Jo / cell.Jo, 1, 1e-14);  // through exp(log(I0))
  EXPECT_EQ(CellFromFit(FitVector{0.06, -20, 0.5, 0, 1.3}, 2, 310).Rsh, INFINITY);
}

}  // namespace
}  // namespace ivcurve
