// The fast exact solver against exact arithmetic in quadruple precision and
// against the currents of the bracketed solver it replaced, over a fixed set
// of random plausible cells; the voltage at a current against quadruple
// precision too; and the tracing calls against the lone ones.

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "core/errors.h"
#include "core/exact_curve.h"
#include "core/exact_root.h"
#include "core/sweep.h"
#include "exact_curve_reference.h"
#include "edge_cells.h"
#include "plausible_cells.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

using exact::Real;
using Quad = __float128;

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr int CellCount = 300;

// The cell current in quadruple precision: Newton from the double result,
// on the equation with the cell's extended-precision coefficients.
Quad QuadCurrent(const exact::Cell& c, Quad V, Quad start) {
  constexpr int NewtonSteps = 6;  // from within a few units of a double to far below them
  Quad I = start;
  for (int i = 0; i < NewtonSteps; ++i) {
    const Quad d = V - I * static_cast<Quad>(c.Rs);
    const Quad grown = expm1q(d / static_cast<Quad>(c.Vt));
    const Quad residual = static_cast<Quad>(c.I0) * grown - static_cast<Quad>(c.Iph) + d * static_cast<Quad>(c.Gsh) - I;
    const Quad conductance = static_cast<Quad>(c.I0) * (grown + 1) / static_cast<Quad>(c.Vt) + static_cast<Quad>(c.Gsh);
    I += residual / (1 + static_cast<Quad>(c.Rs) * conductance);
  }
  return I;
}

// How far the root of the equation may move under the rounding of one
// evaluation of it in extended precision: the unit roundoff times the terms
// of the residual, over the residual's slope. Within this a rounding boundary
// cannot be told apart in extended precision.
Real ExtendedNoise(const exact::Cell& c, double V, double I) {
  const Real d = V - static_cast<Real>(I) * c.Rs;
  const Real x = d / c.Vt;
  const Real diode = c.I0 * std::exp(x);
  const Real conductance = diode / c.Vt + c.Gsh;
  const Real terms = c.Iph + std::fabs(I) + diode * (1 + std::fabs(x)) + std::fabs(d) * c.Gsh +
                     conductance * (std::fabs(d) + std::fabs(I) * c.Rs);
  return std::numeric_limits<Real>::epsilon() / 2 * terms / (1 + c.Rs * conductance);
}

// Four units of that noise: the rounding is decided from a bound a few times
// the noise, and the bracketed solver strays about twice the noise.
constexpr Real NoiseAllowance = 4;

double Gap(double x) { return std::nextafter(std::fabs(x), Infinity) - std::fabs(x); }

long Ulps(double a, double b) {
  long steps = 0;
  for (double x = std::fmin(a, b); x < std::fmax(a, b) && steps <= 2; x = std::nextafter(x, Infinity)) ++steps;
  return steps;
}

// The edge cells stay out: their exponentials overflow quadruple precision too.
TEST(ExactFastPath, CurrentIsTheNearestDoubleUpToExtendedPrecisionNoise) {
  const std::vector<CellParameters> cells = PlausibleCells(CellCount);
  const std::vector<double> voltages = SweepVoltages();
  constexpr int VoltageStride = 3;  // every third voltage keeps the quadruple precision quick
  for (const CellParameters& cell : cells) {
    const exact::Cell c = exact::ValidatedCell(cell);
    for (std::size_t k = 0; k < voltages.size(); k += VoltageStride) {
      const double V = voltages[k];
      const double I = ExactCurrent(cell, V);
      const Quad root = QuadCurrent(c, V, I);
      const Quad miss = fabsq(I - root) - static_cast<Quad>(Gap(I)) / 2;
      ASSERT_LE(static_cast<double>(miss), static_cast<double>(NoiseAllowance * ExtendedNoise(c, V, I)))
          << "S " << cell.S << " Jph " << cell.Jph << " Rs " << cell.Rs << " Rsh " << cell.Rsh << " n " << cell.n
          << " T " << cell.T << " Jo " << cell.Jo << " V " << V << ": " << testing::PrintToString(I);
    }
  }
}

// The figures of the exact curve in quadruple precision, each by Newton from
// the fast figure, on the equations with the cell's extended-precision
// coefficients: open circuit h(d) = 0, and the maximum power point dP/dV = 0
// with the current solved at each voltage.
struct QuadFigures {
  Quad Voc, Vmp, Imp, Pmax, Roc, Rsc;
};

QuadFigures QuadFiguresNear(const exact::Cell& c, const ExactFigures& f) {
  constexpr int NewtonSteps = 6;
  const Quad Iph = c.Iph, I0 = c.I0, Rs = c.Rs, Gsh = c.Gsh, Vt = c.Vt;
  const auto diodeConductance = [&](Quad d) { return I0 * expq(d / Vt) / Vt; };
  Quad voc = f.Voc;
  for (int i = 0; i < NewtonSteps; ++i) voc -= (I0 * expm1q(voc / Vt) - Iph + voc * Gsh) / (diodeConductance(voc) + Gsh);
  Quad V = f.Vmp;
  Quad I = -f.Imp;
  for (int i = 0; i < NewtonSteps; ++i) {
    I = QuadCurrent(c, V, I);
    const Quad diode = diodeConductance(V - I * Rs);
    const Quad spread = 1 + Rs * (diode + Gsh);
    const Quad slope = (diode + Gsh) / spread;
    const Quad curvature = diode / Vt / (spread * spread * spread);
    V -= (-I - V * slope) / (-2 * slope - V * curvature);
  }
  I = QuadCurrent(c, V, I);
  const Quad sc = QuadCurrent(c, 0, -f.Isc);
  return QuadFigures{voc, V, -I, -V * I, -(Rs + 1 / (diodeConductance(voc) + Gsh)),
                     Rs + 1 / (diodeConductance(-Rs * sc) + Gsh)};
}

// The figures are the doubles nearest their roots but where a root lies
// within the rounding noise of extended precision of a point halfway between
// two doubles: a few units of 2^-64 of it for the roots, and some more for
// the slope resistances, whose conductance carries the error of the
// exponential (up to nine units).
TEST(ExactFastPath, FiguresAreTheNearestDoublesUpToExtendedPrecisionNoise) {
  constexpr double RootNoise = 0x1p-60;
  constexpr double ResistanceNoise = 0x1p-57;
  for (const CellParameters& cell : PlausibleCells(CellCount)) {
    const exact::Cell c = exact::ValidatedCell(cell);
    const ExactFigures f = ComputeExactFigures(cell);
    const QuadFigures q = QuadFiguresNear(c, f);
    const struct {
      const char* Name;
      double Figure;
      Quad Root;
      double Noise;
    } figures[] = {
        {"Voc", f.Voc, q.Voc, RootNoise},   {"Vmp", f.Vmp, q.Vmp, RootNoise},
        {"Imp", f.Imp, q.Imp, RootNoise},   {"Pmax", f.Pmax, q.Pmax, RootNoise},
        {"Roc", f.Roc, q.Roc, ResistanceNoise}, {"Rsc", f.Rsc, q.Rsc, ResistanceNoise},
    };
    for (const auto& x : figures) {
      const Quad miss = fabsq(x.Figure - x.Root) - static_cast<Quad>(Gap(x.Figure)) / 2;
      EXPECT_LE(static_cast<double>(miss), x.Noise * static_cast<double>(fabsq(x.Root)))
          << x.Name << " of S " << cell.S << " Jph " << cell.Jph << " Rs " << cell.Rs << " Rsh " << cell.Rsh
          << " n " << cell.n << " T " << cell.T << " Jo " << cell.Jo << ": " << testing::PrintToString(x.Figure);
    }
  }
}

// Relative, for a figure formed from others that are each within half a unit:
// a few units in the last place.
constexpr double FormedFigureTolerance = 4 * std::numeric_limits<double>::epsilon();

double RelativeGap(double value, double reference) { return std::fabs(value - reference) / std::fabs(reference); }

// The figures that the exact solver forms from its roots, held to what they
// are: currents of the curve at their voltages (by the bracketed solver, which
// shares nothing with the fast path but the equation), the power of the
// maximum-power point, and the ratios. The roots themselves, Voc and Vmp, are
// held to quadruple precision above and to 50-digit values in
// exact_reference_test.
TEST(ExactFastPath, FormedFiguresAreWhatTheirNamesSay) {
  std::vector<CellParameters> cells = PlausibleCells(CellCount);
  cells.insert(cells.end(), std::begin(EdgeCells), std::end(EdgeCells));
  for (const CellParameters& cell : cells) {
    SCOPED_TRACE(testing::Message() << "S " << cell.S << " Jph " << cell.Jph << " Rs " << cell.Rs << " Rsh "
                                    << cell.Rsh << " n " << cell.n << " T " << cell.T << " Jo " << cell.Jo);
    const ExactFigures f = ComputeExactFigures(cell);
    EXPECT_EQ(f.Isc, -ExactCurrent(cell, 0));
    EXPECT_LE(Ulps(f.Isc, -bracketed::ExactCurrent(cell, 0)), 1);
    // At the maximum power point V*dI/dV = -I, so rounding Vmp moves the
    // current there by at most half a unit of its own.
    EXPECT_LE(Ulps(f.Imp, -bracketed::ExactCurrent(cell, f.Vmp)), 2);
    EXPECT_LE(RelativeGap(f.Pmax, f.Vmp * f.Imp), FormedFigureTolerance);
    EXPECT_LE(RelativeGap(f.FF, f.Pmax / (f.Isc * f.Voc)), FormedFigureTolerance);
    EXPECT_LE(RelativeGap(f.Efficiency, f.Pmax / (IncidentPowerDensity * cell.Ns * cell.S) * 100),
              FormedFigureTolerance);
    EXPECT_LE(Ulps(f.Ix, -bracketed::ExactCurrent(cell, f.Voc / 2)), 2);
  }
}

// Voltage lists that start the tracing far from, beside and behind each
// solution: the sweep, the sweep backwards, coarse jumps with repeats, and
// steps that grow by half each time, so that every extrapolation reaches
// farther than the one before.
std::vector<std::vector<double>> VoltageLists() {
  constexpr double FirstStep = 1e-4;  // V
  constexpr double StepGrowth = 1.5;
  std::vector<double> sweep = SweepVoltages();
  std::vector<double> backwards(sweep.rbegin(), sweep.rend());
  std::vector<double> jumps = {0.9, -5, 0.45, 0.45, 0, 1.2, -0.2, 0.7, 0.7000000000000001, 3, -1e3, 0.6};
  std::vector<double> growing = {-0.2};
  for (double step = FirstStep; growing.back() < 1.2; step *= StepGrowth) growing.push_back(growing.back() + step);
  return {sweep, backwards, jumps, growing};
}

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
constexpr Real VoltageNoiseAllowance = 16;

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

TEST(ExactFastPath, VoltageIsTheNearestDoubleUpToExtendedPrecisionNoise) {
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
      ASSERT_LE(static_cast<double>(miss), static_cast<double>(VoltageNoiseAllowance * noise))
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

// Expects a traced curve (TraceExactCurve, TraceExactVoltages) to hand over,
// argument by argument, what one call per argument gives, bit for bit, and to
// end where the first of those calls raises Ending.
template <typename Ending, typename Lone, typename Trace>
void ExpectTraceGivesLoneCalls(const CellParameters& cell, const std::vector<double>& arguments, Lone lone,
                               Trace trace) {
  std::vector<double> expected;
  for (const double argument : arguments) {
    try {
      expected.push_back(lone(cell, argument));
    } catch (const Ending&) {
      break;
    }
  }
  std::vector<double> traced;
  try {
    trace(cell, arguments, [&](double, double result) { traced.push_back(result); });
  } catch (const Ending&) {
  }
  ASSERT_EQ(traced.size(), expected.size());
  for (std::size_t i = 0; i < traced.size(); ++i) {
    // Bit for bit: the same double, zeros with the same sign.
    ASSERT_TRUE(traced[i] == expected[i] && std::signbit(traced[i]) == std::signbit(expected[i]))
        << "S " << cell.S << " Jph " << cell.Jph << " Rs " << cell.Rs << " Rsh " << cell.Rsh << " n " << cell.n
        << " T " << cell.T << " Jo " << cell.Jo << " at " << arguments[i] << ": " << testing::PrintToString(traced[i])
        << " against " << testing::PrintToString(expected[i]);
  }
}

TEST(ExactFastPath, TracingGivesExactVoltageBitForBit) {
  std::vector<CellParameters> cells = PlausibleCells(CellCount);
  cells.insert(cells.end(), std::begin(EdgeCells), std::end(EdgeCells));
  for (const CellParameters& cell : cells) {
    for (const std::vector<double>& currents : CurrentLists(cell)) {
      ExpectTraceGivesLoneCalls<Exception>(
          cell, currents, [](const CellParameters& c, double I) { return ExactVoltage(c, I); }, TraceExactVoltages);
    }
  }
}

// ExactCurrent of the cell's own parameters, as one call of the trace's.
double CurrentAt(const CellParameters& cell, double V) { return ExactCurrent(cell, V); }

TEST(ExactFastPath, TracingGivesExactCurrentBitForBit) {
  std::vector<CellParameters> cells = PlausibleCells(CellCount);
  cells.insert(cells.end(), std::begin(EdgeCells), std::end(EdgeCells));
  for (const std::vector<double>& voltages : VoltageLists()) {
    for (const CellParameters& cell : cells) {
      ExpectTraceGivesLoneCalls<EOverflow>(
          cell, voltages, CurrentAt, TraceExactCurve);
    }
  }
}

TEST(ExactFastPath, ExactCurrentsIsTheTrace) {
  const CellParameters cell = PlausibleCells(1)[0];
  const std::vector<double> voltages = SweepVoltages();
  std::vector<double> traced;
  TraceExactCurve(cell, voltages, [&](double, double I) { traced.push_back(I); });
  EXPECT_EQ(ExactCurrents(cell, voltages), traced);
}

TEST(ExactFastPath, ATraceEndsAtItsFirstErrorWithTheSamplesBeforeIt) {
  const CellParameters steepDiode{0.5, 10e-3, 0, 50e3, 1e-3, 300, 10e-13};
  const CellParameters noShunt{0.5, 10e-3, 10, NoShunt, 1.5, 300, 10e-13};
  const double NotANumber = std::numeric_limits<double>::quiet_NaN();
  using Lone = double (*)(const CellParameters&, double);
  using Trace = void (*)(const CellParameters&, const std::vector<double>&,
                         const std::function<void(double, double)>&);
  const struct {
    const char* Name;
    Lone LoneCall;
    Trace Traced;
    CellParameters Cell;
    std::vector<double> Arguments;
    std::size_t SamplesBefore;
    bool Overflows;  // else the argument is outside the domain
    const char* Message;
  } cases[] = {
      {"voltage not a number", CurrentAt, TraceExactCurve, EdgeCells[0], {0, 0.5, NotANumber, 0.6}, 2, false,
       "厳密解の定義域外のパラメータです (V = nan)"},
      {"infinite voltage", CurrentAt, TraceExactCurve, EdgeCells[0], {0.1, Infinity}, 1, false,
       "厳密解の定義域外のパラメータです (V = inf)"},
      {"current beyond the double range", CurrentAt, TraceExactCurve, steepDiode, {-0.1, 0, 0.1, 0.2}, 2, true,
       "浮動小数点数のオーバーフロー"},
      {"current not a number", ExactVoltage, TraceExactVoltages, EdgeCells[0], {0, -1e-3, NotANumber, -2e-3}, 2,
       false, "厳密解の定義域外のパラメータです (I = nan)"},
      {"a reverse current beyond the diode without a shunt", ExactVoltage, TraceExactVoltages, noShunt,
       {-4e-3, -5e-3, -5.1e-3}, 2, false, "厳密解の定義域外のパラメータです (I = -0.0051)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<double> received;
    const auto trace = [&] {
      c.Traced(c.Cell, c.Arguments, [&](double argument, double result) {
        EXPECT_EQ(result, c.LoneCall(c.Cell, argument));
        received.push_back(argument);
      });
    };
    if (c.Overflows) {
      EXPECT_ERROR(trace(), EOverflow, c.Message);
    } else {
      EXPECT_ERROR(trace(), EInvalidParameter, c.Message);
    }
    EXPECT_EQ(received, std::vector<double>(c.Arguments.begin(), c.Arguments.begin() + c.SamplesBefore));
  }
  EXPECT_ERROR(ExactCurrents(EdgeCells[0], {0, NotANumber}), EInvalidParameter,
               "厳密解の定義域外のパラメータです (V = nan)");
}

}  // namespace
}  // namespace ivcurve
