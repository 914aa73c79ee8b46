#include "core/exact_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/exact_root.h"
#include "core/figures_of_merit.h"
#include "support/default_cell.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

using Real = long double;

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double AnchorTolerance = 1e-12;  // relative, against the 50-digit values
// Relative, against the slow reference: a few units in the last place of a double.
constexpr double DoublePrecision = 1e-15;

// --- The slow reference: plain bisection on the residual, in extended precision.

// Model current minus trial current, in its plainest form; it falls as I rises.
Real Residual(const CellParameters& p, Real V, Real I) {
  const Real d = V - I * p.Rs;
  const Real thermalVoltage = static_cast<Real>(p.n) * BoltzmannConstant * p.T / ElementaryCharge;
  return std::expm1(d / thermalVoltage) * (static_cast<Real>(p.Jo) * p.S) -
         static_cast<Real>(p.Jph) * p.S + d / p.Rsh - I;
}

constexpr Real ReferenceCurrentLimit = 1e30;  // A, beyond every current of the tables
constexpr int BisectionSteps = 400;          // far past adjacent extended values

Real ReferenceCurrent(const CellParameters& p, Real V) {
  Real below = -ReferenceCurrentLimit;  // residual > 0
  Real above = ReferenceCurrentLimit;   // residual < 0
  EXPECT_GT(Residual(p, V, below), 0);
  EXPECT_LT(Residual(p, V, above), 0);
  for (int i = 0; i < BisectionSteps; ++i) {
    const Real middle = below + (above - below) / 2;
    (Residual(p, V, middle) > 0 ? below : above) = middle;
  }
  return below + (above - below) / 2;
}

constexpr Real ReferenceVoltageLimit = 10;  // V, above every open-circuit voltage of the tables

// At open circuit no current flows, so the residual at I = 0 vanishes; it rises with V.
Real ReferenceVoc(const CellParameters& p) {
  Real below = 0;
  Real above = ReferenceVoltageLimit;
  EXPECT_GT(Residual(p, above, 0), 0);
  for (int i = 0; i < BisectionSteps; ++i) {
    const Real middle = below + (above - below) / 2;
    (Residual(p, middle, 0) < 0 ? below : above) = middle;
  }
  return below + (above - below) / 2;
}

constexpr int GoldenSectionSteps = 120;  // shrinks the interval by 0.618^120, about 1e-25

// The largest -V*I on [0, Voc] by golden-section search: the power is exact to
// the last digit, its voltage only to about the square root of the precision.
Real ReferencePmax(const CellParameters& p, Real voc) {
  const Real ratio = (std::sqrt(5.0L) - 1) / 2;
  const auto power = [&](Real V) { return -V * ReferenceCurrent(p, V); };
  Real a = 0;
  Real b = voc;
  for (int i = 0; i < GoldenSectionSteps; ++i) {
    const Real left = b - ratio * (b - a);
    const Real right = a + ratio * (b - a);
    (power(left) < power(right) ? a : b) = power(left) < power(right) ? left : right;
  }
  return power((a + b) / 2);
}

// dV/dI from a central difference of reference currents. The step balances
// the h^2 error of the difference against the rounding of the currents; with
// a huge shunt the slope near short circuit is tiny and rounding dominates, so
// slopes are held to SlopeTolerance only.
constexpr Real SlopeStep = 1e-5;  // V
constexpr double SlopeTolerance = 1e-6;
Real ReferenceSlopeResistance(const CellParameters& p, Real V) {
  return 2 * SlopeStep / (ReferenceCurrent(p, V + SlopeStep) - ReferenceCurrent(p, V - SlopeStep));
}

double RelativeError(double value, Real reference) {
  return static_cast<double>(std::fabs((value - reference) / reference));
}

// --- The default cell against values computed independently with 50 digits.

TEST(ExactCurve, DefaultCellMeetsTheFiftyDigitValues) {
  const ExactFigures f = ComputeExactFigures(DefaultCell);
  const struct {
    const char* Name;
    double Value;
    double Expected;
  } anchors[] = {
      {"Isc", f.Isc, 4.9990001986463037e-3},
      {"Voc", f.Voc, 0.89308308737396966},
      {"Pmax", f.Pmax, 3.4549789528175953e-3},
      {"Vmp", f.Vmp, 0.73229074079488331},
      {"Imp", f.Imp, 4.7180426575751892e-3},
      {"FF", f.FF, 0.77387423373504299},
      {"Efficiency", f.Efficiency, 6.9099579056351906},
      {"Roc", f.Roc, -17.785029687221906},  // negative, as the window shows it
      {"Rsc", f.Rsc, 50009.883097259026},
      {"I(0.5 V)", ExactCurrent(DefaultCell, 0.5), -4.9882859641073420e-3},
      {"I(0.899 V)", ExactCurrent(DefaultCell, 0.899), 3.3747738087653685e-4},
  };
  for (const auto& a : anchors) {
    EXPECT_LE(RelativeError(a.Value, a.Expected), AnchorTolerance)
        << a.Name << " = " << testing::PrintToString(a.Value);
  }
  // The 50-digit values take the decimal inputs exactly. Near open circuit the
  // rounding of 0.899, 1.602e-19, ... to doubles moves the current by 7e-15;
  // for the double inputs themselves the 50-digit value is this one.
  EXPECT_LE(RelativeError(ExactCurrent(DefaultCell, 0.899), 3.3747738087653929e-4L), DoublePrecision);
}

// --- The solver against the slow reference over orders of magnitude.

TEST(ExactCurve, CurrentMatchesBisectionOverOrdersOfMagnitude) {
  const double seriesResistances[] = {0, 1e-3, 10, 1000};
  const double shuntResistances[] = {1, 50e3, 1e12, Infinity};
  const double photocurrents[] = {1e-12, 1e-6, 1e-2, 1};
  const double idealities[] = {1, 1.5, 3};
  const double temperatures[] = {200, 300, 400};
  const double saturations[] = {1e-20, 1e-13, 1e-6};
  const double voltages[] = {-5, -1, -0.2, 0, 0.3, 0.6, 0.9, 1.2};
  for (double Rs : seriesResistances)
    for (double Rsh : shuntResistances)
      for (double Jph : photocurrents)
        for (double n : idealities)
          for (double T : temperatures)
            for (double Jo : saturations) {
              const CellParameters cell{0.5, Jph, Rs, Rsh, n, T, Jo};
              for (double V : voltages) {
                const Real reference = ReferenceCurrent(cell, V);
                const double exact = ExactCurrent(cell, V);
                EXPECT_LE(RelativeError(exact, reference), DoublePrecision)
                    << "Rs " << Rs << " Rsh " << Rsh << " Jph " << Jph << " n " << n << " T " << T
                    << " Jo " << Jo << " V " << V << ": " << testing::PrintToString(exact)
                    << " against " << static_cast<double>(reference);
              }
            }
}

TEST(ExactCurve, FiguresMatchTheSlowReference) {
  const struct {
    const char* Name;
    CellParameters Cell;
  } cells[] = {
      {"default", DefaultCell},
      {"no series resistance", {0.5, 10e-3, 0, 50e3, 1.5, 300, 10e-13}},
      {"Rs 1000", {0.5, 10e-3, 1000, 50e3, 1.5, 300, 10e-13}},
      {"Rsh 1e12", {0.5, 10e-3, 10, 1e12, 1.5, 300, 10e-13}},
      {"no shunt", {0.5, 10e-3, 10, Infinity, 1.5, 300, 10e-13}},
      {"Jph 1e-12", {0.5, 1e-12, 10, 50e3, 1.5, 300, 10e-13}},
      {"Voc above 0.9 V", {0.5, 10e-3, 10, 50e3, 1, 300, 1e-20}},
      {"large cell, n 3, T 400", {100, 1, 1e-3, 1e12, 3, 400, 1e-6}},
      {"cold, leaky diode", {0.5, 10e-3, 1, 1e3, 2, 200, 1e-6}},
  };
  for (const auto& [name, cell] : cells) {
    SCOPED_TRACE(name);
    const ExactFigures f = ComputeExactFigures(cell);
    const Real voc = ReferenceVoc(cell);
    EXPECT_LE(RelativeError(f.Isc, -ReferenceCurrent(cell, 0)), DoublePrecision);
    EXPECT_LE(RelativeError(f.Voc, voc), DoublePrecision);
    EXPECT_LE(RelativeError(f.Pmax, ReferencePmax(cell, voc)), DoublePrecision);
    // The maximum is flat, so the golden section only pins Vmp loosely; Imp
    // must be the current at exactly that Vmp.
    EXPECT_LE(RelativeError(f.Imp, -ReferenceCurrent(cell, f.Vmp)), DoublePrecision);
    EXPECT_LE(RelativeError(f.Pmax, static_cast<Real>(f.Vmp) * f.Imp), DoublePrecision);
    EXPECT_LE(RelativeError(f.FF, f.Pmax / (static_cast<Real>(f.Isc) * f.Voc)), DoublePrecision);
    EXPECT_LE(RelativeError(f.Efficiency, f.Pmax / IncidentPowerDensity / cell.S * 100), DoublePrecision);
    EXPECT_LE(RelativeError(f.Roc, -ReferenceSlopeResistance(cell, voc)), SlopeTolerance);
    EXPECT_LE(RelativeError(f.Rsc, ReferenceSlopeResistance(cell, 0)), SlopeTolerance);
    EXPECT_LT(f.Roc, 0);
    EXPECT_GT(f.Rsc, 0);
  }
}

TEST(ExactCurve, PowerFallsOnBothSidesOfTheMaximumPowerPoint) {
  const ExactFigures f = ComputeExactFigures(DefaultCell);
  for (double offset : {1e-4, 1e-3, 1e-2}) {
    EXPECT_LT(-(f.Vmp - offset) * ExactCurrent(DefaultCell, f.Vmp - offset), f.Pmax);
    EXPECT_LT(-(f.Vmp + offset) * ExactCurrent(DefaultCell, f.Vmp + offset), f.Pmax);
  }
}

// Without a diode the curve is a straight line through (0, -Isc) and (Voc, 0):
// the power peaks at half of both, so FF is exactly one quarter.
TEST(ExactCurve, WithoutDiodeTheCurveIsTheResistiveLine) {
  const CellParameters cell{0.5, 10e-3, 10, 50e3, 1.5, 300, 0};
  const ExactFigures f = ComputeExactFigures(cell);
  EXPECT_DOUBLE_EQ(f.Voc, 5e-3 * 50e3);
  EXPECT_DOUBLE_EQ(f.Isc, 5e-3 * 50e3 / 50010);
  EXPECT_DOUBLE_EQ(f.Vmp, f.Voc / 2);
  EXPECT_DOUBLE_EQ(f.FF, 0.25);
  EXPECT_DOUBLE_EQ(f.Roc, -50010);
  EXPECT_DOUBLE_EQ(f.Rsc, 50010);
  EXPECT_DOUBLE_EQ(ExactCurrent(cell, -5), (-5 - 250) / 50010.0);
}

// When the series resistance swamps the diode (a huge Rs, or a diode so steep
// that it switches at a vanishing voltage), the whole curve from short to open
// circuit is the line of slope resistance |Roc| through (Voc, 0), whose power
// peaks at Voc/2.
TEST(ExactCurve, SeriesResistanceDominatedCellsFollowTheStraightLine) {
  const struct {
    const char* Name;
    CellParameters Cell;
  } cells[] = {
      {"Rs 1e15", {0.5, 10e-3, 1e15, 50e3, 1.5, 300, 10e-13}},
      {"n 1e-100", {0.5, 10e-3, 10, 50e3, 1e-100, 300, 10e-13}},
  };
  for (const auto& [name, cell] : cells) {
    SCOPED_TRACE(name);
    const ExactFigures f = ComputeExactFigures(cell);
    EXPECT_LE(RelativeError(f.Vmp, f.Voc / 2.0L), DoublePrecision);
    EXPECT_LE(RelativeError(f.FF, 0.25L), DoublePrecision);
    EXPECT_LE(RelativeError(f.Isc, f.Voc / -static_cast<Real>(f.Roc)), DoublePrecision);
  }
}

TEST(ExactCurve, WithoutSeriesResistanceTheCurrentIsTheExplicitFormula) {
  const CellParameters cell{0.5, 10e-3, 0, 50e3, 1.5, 300, 10e-13};
  const Real thermalVoltage = 1.5L * BoltzmannConstant * 300 / ElementaryCharge;
  for (double V : {-5.0, 0.0, 0.5, 0.95}) {
    const Real expected = 5e-13L * std::expm1(V / thermalVoltage) - 5e-3L + V / 50e3L;
    EXPECT_LE(RelativeError(ExactCurrent(cell, V), expected), 1e-15) << "V = " << V;
  }
}

// --- Errors.

TEST(ExactCurve, ParametersOutsideTheDomainAreNamedInTheError) {
  const double NotANumber = std::numeric_limits<double>::quiet_NaN();
  const struct {
    CellParameters Cell;
    const char* Message;
  } cases[] = {
      {{-0.5, 10e-3, 10, 50e3, 1.5, 300, 10e-13}, "厳密解の定義域外のパラメータです (S = -0.5)"},
      {{0.5, NotANumber, 10, 50e3, 1.5, 300, 10e-13}, "厳密解の定義域外のパラメータです (Jph = nan)"},
      {{0.5, 10e-3, -10, 50e3, 1.5, 300, 10e-13}, "厳密解の定義域外のパラメータです (Rs = -10)"},
      {{0.5, 10e-3, Infinity, 50e3, 1.5, 300, 10e-13}, "厳密解の定義域外のパラメータです (Rs = inf)"},
      {{0.5, 10e-3, 10, 0, 1.5, 300, 10e-13}, "厳密解の定義域外のパラメータです (Rsh = 0)"},
      {{0.5, 10e-3, 10, -50e3, 1.5, 300, 10e-13}, "厳密解の定義域外のパラメータです (Rsh = -50000)"},
      {{0.5, 10e-3, 10, 50e3, 0, 300, 10e-13}, "厳密解の定義域外のパラメータです (n = 0)"},
      {{0.5, 10e-3, 10, 50e3, 1.5, -300, 10e-13}, "厳密解の定義域外のパラメータです (T = -300)"},
      {{0.5, 10e-3, 10, 50e3, 1.5, 300, -1e-12}, "厳密解の定義域外のパラメータです (Jo = -1e-12)"},
  };
  for (const auto& c : cases) {
    EXPECT_ERROR(ExactCurrent(c.Cell, 0.5), EInvalidParameter, c.Message);
    EXPECT_ERROR(ComputeExactFigures(c.Cell), EInvalidParameter, c.Message);
  }
  EXPECT_ERROR(ExactCurrent(DefaultCell, Infinity), EInvalidParameter,
               "厳密解の定義域外のパラメータです (V = inf)");
}

// A cell handed over in the equation's own terms gives the current of the
// same cell given by its fields, bit for bit; outside the domain the quantity
// is named.
TEST(ExactCurve, ACellInTheEquationsTermsGivesTheSameCurrents) {
  const CellParameters cells[] = {DefaultCell, {100, 1, 1e-3, Infinity, 3, 400, 1e-6}, {0.5, 0, 0, 1e3, 1, 300, 1e-20}};
  for (const CellParameters& cell : cells) {
    const exact::Cell solverCell = exact::ValidatedCell(cell);
    for (const double V : {-0.2, 0.0, 0.45, 0.9, 1.3}) {
      EXPECT_EQ(ExactCurrent(solverCell, V), ExactCurrent(cell, V)) << "V " << V;
    }
  }
  const exact::Cell good = exact::ValidatedCell(DefaultCell);
  const struct {
    exact::Cell Cell;
    const char* Message;
  } outside[] = {
      {{Infinity, good.I0, good.Rs, good.Gsh, good.Vt}, "厳密解の定義域外のパラメータです (Iph = inf)"},
      {{good.Iph, Infinity, good.Rs, good.Gsh, good.Vt}, "厳密解の定義域外のパラメータです (I0 = inf)"},
      {{good.Iph, good.I0, -1, good.Gsh, good.Vt}, "厳密解の定義域外のパラメータです (Rs = -1)"},
      {{good.Iph, good.I0, good.Rs, -1, good.Vt}, "厳密解の定義域外のパラメータです (Gsh = -1)"},
      {{good.Iph, good.I0, good.Rs, good.Gsh, 0}, "厳密解の定義域外のパラメータです (Vt = 0)"},
  };
  for (const auto& c : outside) EXPECT_ERROR(ExactCurrent(c.Cell, 0.5), EInvalidParameter, c.Message);
}

TEST(ExactCurve, CellsThatNeverReachOpenCircuitAreReported) {
  const struct {
    const char* Name;
    CellParameters Cell;
  } cells[] = {
      {"reversed photocurrent", {0.5, -10e-3, 10, 50e3, 1.5, 300, 10e-13}},
      {"neither diode nor shunt", {0.5, 10e-3, 10, Infinity, 1.5, 300, 0}},
  };
  for (const auto& [name, cell] : cells) {
    SCOPED_TRACE(name);
    EXPECT_ERROR(ComputeExactFigures(cell), ENoOpenCircuitVoltage, "この電池の電流はどの電圧でも 0 になりません");
  }
}

TEST(ExactCurve, CellsWithoutLightSitAtOpenCircuitAtZeroVolts) {
  for (const CellParameters& cell : {CellParameters{0.5, 0, 10, 50e3, 1.5, 300, 10e-13},
                                     CellParameters{0, 10e-3, 10, 50e3, 1.5, 300, 10e-13}}) {
    const ExactFigures f = ComputeExactFigures(cell);
    EXPECT_EQ(f.Voc, 0);
    EXPECT_EQ(f.Isc, 0);
    EXPECT_TRUE(std::isnan(f.FF));
    EXPECT_EQ(f.Rsc, -f.Roc);
  }
}

TEST(ExactCurve, CurrentBeyondTheDoubleRangeOverflows) {
  // Without series resistance nothing limits the diode current.
  const CellParameters steepDiode{0.5, 10e-3, 0, 50e3, 1e-3, 300, 10e-13};
  EXPECT_ERROR(ExactCurrent(steepDiode, 0.1), EOverflow, "浮動小数点数のオーバーフロー");  // e^3868
  EXPECT_ERROR(ExactCurrent(steepDiode, 1.2), EOverflow, "浮動小数点数のオーバーフロー");  // e^46000
  // With it, the same diode stays finite: the resistor carries what it can.
  const CellParameters limited{0.5, 10e-3, 1000, 50e3, 1e-3, 300, 10e-13};
  EXPECT_LE(RelativeError(ExactCurrent(limited, 1.2), ReferenceCurrent(limited, 1.2)), DoublePrecision);
}

}  // namespace
}  // namespace ivcurve
