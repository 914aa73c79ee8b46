// The exact voltage at a current against exact arithmetic in quadruple
// precision over a fixed set of random plausible cells and the cells at the
// edges of the domain, and its traced form against the lone call.

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/errors.h"
#include "core/exact_curve.h"
#include "core/exact_root.h"
#include "core/sweep.h"
#include "edge_cells.h"
#include "plausible_cells.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

using exact::Real;
using Quad = __float128;

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr int CellCount = 300;

// The terminal voltage in quadruple precision: Newton on h(d) = I from the
// double result's junction voltage, on the equation with the cell's
// extended-precision coefficients, then d + I*Rs.
Quad QuadVoltage(const exact::Cell& c, double I, double V) {
  constexpr int NewtonSteps = 8;  // from within a few units of a double to far below them
  const Quad Iph = c.Iph, I0 = c.I0, Rs = c.Rs, Gsh = c.Gsh, Vt = c.Vt;
  Quad d = static_cast<Quad>(V) - static_cast<Quad>(I) * Rs;
  for (int i = 0; i < NewtonSteps; ++i) {
    const Quad grown = expm1q(d / Vt);
    d -= (I0 * grown - Iph + d * Gsh - I) / (I0 * (grown + 1) / Vt + Gsh);
  }
  return d + static_cast<Quad>(I) * Rs;
}

// How far the voltage may move under the rounding of the diode's terms in
// extended precision (the shunt's are formed to twice that precision, so
// that they move it by far less), over the conductance, and under the
// rounding of d + I*Rs: within this a rounding boundary cannot be told apart.
// Where d and I*Rs cancel to below an eighth of either, the extended
// solution leaves the rounding open and the bracketed path decides, whose
// residual rounds the shunt's terms in extended precision too.
Real ExtendedVoltageNoise(const exact::Cell& c, double I, double V) {
  constexpr Real Cancellation = 8;
  const Real d = V - static_cast<Real>(I) * c.Rs;
  const Real x = d / c.Vt;
  const Real diode = c.I0 * std::exp(x);
  const Real conductance = diode / c.Vt + c.Gsh;
  const Real drop = std::fabs(I * c.Rs);
  const bool cancels = Cancellation * std::fabs(V) < std::fabs(d) + drop;
  const Real shunt = cancels ? c.Iph + std::fabs(I) + std::fabs(d) * c.Gsh : 0;
  constexpr Real Roundoff = std::numeric_limits<Real>::epsilon() / 2;
  return Roundoff * ((diode * (1 + std::fabs(x)) + c.I0 + shunt) / conductance + std::fabs(d) + drop);
}

// Sixteen units of that noise: the rounding is decided from bounds that
// count each rounding with slack, some ten times it.
constexpr Real NoiseAllowance = 16;

double Gap(double x) { return std::nextafter(std::fabs(x), Infinity) - std::fabs(x); }

// Currents along the cell's curve: those of the sweep's voltages, every
// third, and beyond them the reverse current of half the photocurrent.
std::vector<double> CurrentsOf(const CellParameters& cell) {
  const std::vector<double> voltages = SweepVoltages();
  std::vector<double> currents;
  constexpr int VoltageStride = 3;  // keeps the quadruple precision quick
  for (std::size_t k = 0; k < voltages.size(); k += VoltageStride) {
    try {
      currents.push_back(ExactCurrent(cell, voltages[k]));
    } catch (const EOverflow&) {
      break;
    }
  }
  currents.push_back(-1.5 * cell.Jph * cell.S);
  return currents;
}

TEST(ExactFastVoltage, VoltageIsTheNearestDoubleUpToExtendedPrecisionNoise) {
  std::vector<CellParameters> cells = PlausibleCells(CellCount);
  cells.insert(cells.end(), std::begin(EdgeCells), std::end(EdgeCells));
  for (const CellParameters& cell : cells) {
    const exact::Cell c = exact::ValidatedCell(cell);
    for (const double I : CurrentsOf(cell)) {
      double V;
      try {
        V = ExactVoltage(cell, I);
      } catch (const Exception&) {
        continue;  // beyond the domain: the error tests below hold it
      }
      const Quad root = QuadVoltage(c, I, V);
      const Real noise = ExtendedVoltageNoise(c, I, V);
      // Where the exponential overflows quadruple precision too (a diode that
      // switches at no voltage, at its switch), no reference exists.
      if (!std::isfinite(static_cast<double>(root)) || !std::isfinite(noise)) continue;
      const Quad miss = fabsq(V - root) - static_cast<Quad>(Gap(V)) / 2;
      ASSERT_LE(static_cast<double>(miss), static_cast<double>(NoiseAllowance * noise))
          << "S " << cell.S << " Jph " << cell.Jph << " Rs " << cell.Rs << " Rsh " << cell.Rsh << " n " << cell.n
          << " T " << cell.T << " Jo " << cell.Jo << " I " << testing::PrintToString(I) << ": "
          << testing::PrintToString(V);
    }
  }
}

// Currents in the orders a caller gives them: up the curve, down it, jumps
// and repeats, and a reverse current no cell without a shunt carries.
std::vector<std::vector<double>> CurrentLists(const CellParameters& cell) {
  std::vector<double> up = CurrentsOf(cell);
  std::vector<double> down(up.rbegin(), up.rend());
  const double Isc = cell.Jph * cell.S;
  std::vector<double> jumps = {0, -Isc, 0.5 * Isc, 0.5 * Isc, -0.999 * Isc, 10 * Isc, -1e3 * Isc, -0.3 * Isc};
  return {up, down, jumps};
}

TEST(ExactFastVoltage, TracingGivesExactVoltageBitForBit) {
  std::vector<CellParameters> cells = PlausibleCells(CellCount);
  cells.insert(cells.end(), std::begin(EdgeCells), std::end(EdgeCells));
  for (const CellParameters& cell : cells) {
    for (const std::vector<double>& currents : CurrentLists(cell)) {
      std::vector<double> expected;
      for (const double I : currents) {
        try {
          expected.push_back(ExactVoltage(cell, I));
        } catch (const Exception&) {
          break;
        }
      }
      std::vector<double> traced;
      try {
        TraceExactVoltages(cell, currents, [&](double, double V) { traced.push_back(V); });
      } catch (const Exception&) {
      }
      ASSERT_EQ(traced.size(), expected.size());
      for (std::size_t i = 0; i < traced.size(); ++i) {
        // Bit for bit: the same double, zeros with the same sign.
        ASSERT_TRUE(traced[i] == expected[i] && std::signbit(traced[i]) == std::signbit(expected[i]))
            << "S " << cell.S << " Jph " << cell.Jph << " Rs " << cell.Rs << " Rsh " << cell.Rsh << " n " << cell.n
            << " T " << cell.T << " Jo " << cell.Jo << " I " << currents[i] << ": "
            << testing::PrintToString(traced[i]) << " against " << testing::PrintToString(expected[i]);
      }
    }
  }
}

TEST(ExactFastVoltage, ATraceEndsAtItsFirstErrorWithTheVoltagesBeforeIt) {
  const CellParameters noShunt{0.5, 10e-3, 10, Infinity, 1.5, 300, 10e-13};
  const double NotANumber = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* Name;
    CellParameters Cell;
    std::vector<double> Currents;
    std::size_t VoltagesBefore;
    const char* Message;
  } cases[] = {
      {"current not a number", EdgeCells[0], {0, -1e-3, NotANumber, -2e-3}, 2,
       "厳密解の定義域外のパラメータです (I = nan)"},
      {"a reverse current beyond the diode without a shunt", noShunt, {-4e-3, -5e-3, -5.1e-3}, 2,
       "厳密解の定義域外のパラメータです (I = -0.0051)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<double> received;
    const auto trace = [&] {
      TraceExactVoltages(c.Cell, c.Currents, [&](double I, double V) {
        EXPECT_EQ(V, ExactVoltage(c.Cell, I));
        received.push_back(I);
      });
    };
    EXPECT_ERROR(trace(), EInvalidParameter, c.Message);
    EXPECT_EQ(received, std::vector<double>(c.Currents.begin(), c.Currents.begin() + c.VoltagesBefore));
  }
}

}  // namespace
}  // namespace ivcurve
