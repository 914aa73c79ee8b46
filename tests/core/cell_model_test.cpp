/*
 * Checks the guarded exponential first, since the model current is built on it, then the current
 * equation and the sign of the delivered power. Physical cases start from a copy of DefaultCell
 * and change just the fields that isolate one term or provoke one fault. Tests that count overflow
 * reports hold a CapturedReports object, which swaps the process's math error report and puts the
 * old one back at scope end. Floating-point faults are expected as exceptions, whereas an
 * overflowing exponential is reported and yields infinity.
 */
#include "core/cell_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/math_error_report.h"
#include "core/errors.h"
#include "support/default_cell.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Installs a report that records every call, for the lifetime of the fixture.
class CapturedReports {
 public:
  // The installed lambda holds `this`, so the object must stay where it was built. `calls` is
  // declared before `previous_` and so is constructed before the report that writes to it.
  CapturedReports()
      : previous_(InstallMathErrorReport([this](std::string_view function, std::string_view condition) {
          calls.push_back(std::string(function) + ": " + std::string(condition));
        })) {}
  // Runs before the members are destroyed, so the report can't reach a dead `calls`.
  ~CapturedReports() { InstallMathErrorReport(std::move(previous_)); }
  std::vector<std::string> calls;

 private:
  MathErrorReport previous_;
};

struct GuardedExpCase {
  double X;
  long double Expected;  // NaN: compare only the order of magnitude below
  bool Reported;
};

// Overflow gives infinity and one report; underflow gives a silent 0. The nextafter cases step one
// double towards zero, which changes the limit's upper word and so still gets a computed result.
TEST(GuardedExp, RangeLimitsAreDecidedByTheUpperWordOfX) {
  const GuardedExpCase cases[] = {
      {0, 1, false},
      {709.78, 1.7928227943945156e308L, false},
      {std::nextafter(GuardedExpOverflowStart, 0.0), 1.7968190737293682e308L, false},
      {GuardedExpOverflowStart, Infinity, true},
      {709.79, Infinity, true},
      {Infinity, Infinity, true},
      {-708.3959, 2.2262279302787598e-308L, false},
      {std::nextafter(GuardedExpUnderflowStart, 0.0), 2.2260140139669753e-308L, false},
      {GuardedExpUnderflowStart, 0, false},
      {-745, 0, false},
      {-Infinity, 0, false},
  };
  for (const GuardedExpCase& c : cases) {
    // A fresh capture per case keeps one case's report out of the next comparison.
    CapturedReports reports;
    const long double result = GuardedExp(c.X);
    // Infinity and 0 need exact comparison, because inf/inf and 0/0 would make the ratio below
    // NaN.
    if (std::isinf(c.Expected) || c.Expected == 0) {
      EXPECT_EQ(result, c.Expected) << "x = " << c.X;
    } else {
      EXPECT_NEAR(static_cast<double>(result / c.Expected), 1.0, 1e-15) << "x = " << c.X;
    }
    const std::vector<std::string> expectedCalls =
        c.Reported ? std::vector<std::string>{"exp: OVERFLOW"} : std::vector<std::string>{};
    EXPECT_EQ(reports.calls, expectedCalls) << "x = " << c.X;
  }
}

TEST(GuardedExp, LimitsMatchTheirUpperWords) {
  // 0x40862E42'00000000 and 0x4086232B'00000000 as doubles.
  EXPECT_EQ(GuardedExpOverflowStart, 709.7822265625);
  // e^x here is about 2.2260e-308, still above the smallest normal double, 2.2251e-308, so the cut
  // to 0 comes before results turn subnormal.
  EXPECT_EQ(GuardedExpUnderflowStart, -708.39599609375);
  // Just above a limit in the lower word still counts as the limit's word.
  EXPECT_TRUE(std::isinf(GuardedExp(std::nextafter(GuardedExpOverflowStart, 710.0))));
  EXPECT_TRUE(std::isinf(GuardedExp(709.782712893384)));  // e^x would still be finite
}

TEST(ModelCurrent, AtShortCircuitWithoutSeriesResistanceIsMinusPhotocurrent) {
  CellParameters cell = DefaultCell;
  cell.Rs = 0;
  const double Iph = cell.Jph * cell.S;
  // The junction voltage is exactly 0, so the diode and shunt terms vanish without rounding and
  // exact equality holds.
  EXPECT_EQ(ModelCurrent(cell, 0, -Iph), -Iph);
}

TEST(ModelCurrent, WithoutSeriesResistanceDoesNotDependOnTheTrialCurrent) {
  CellParameters cell = DefaultCell;
  cell.Rs = 0;
  for (const double I : {-1.0, -5e-3, 0.0, 3e-4, 1.0}) {
    EXPECT_EQ(ModelCurrent(cell, 0.7, I), ModelCurrent(cell, 0.7, 0.0)) << "I = " << I;
  }
}

TEST(ModelCurrent, FallsAsTheTrialCurrentRises) {
  double previous = ModelCurrent(DefaultCell, 0.6, -6e-3);
  for (double I = -5.9e-3; I < 1e-3; I += 1e-4) {
    const double model = ModelCurrent(DefaultCell, 0.6, I);
    EXPECT_LT(model, previous) << "I = " << I;
    previous = model;
  }
}

TEST(ModelCurrent, MatchesTheSingleDiodeEquation) {
  const double V = 0.5, I = -4.9e-3;
  const long double d = V - I * DefaultCell.Rs;
  const long double x = d * ElementaryCharge / DefaultCell.n / BoltzmannConstant / DefaultCell.T;
  const long double expected = (std::exp(x) - 1) * DefaultCell.Jo * DefaultCell.S -
                               DefaultCell.Jph * DefaultCell.S + d / DefaultCell.Rsh;
  // A double near 5e-3 has a spacing of about 8.7e-19, so this tolerance allows roughly one unit
  // in the last place.
  EXPECT_NEAR(ModelCurrent(DefaultCell, V, I), static_cast<double>(expected), 1e-18);
}

TEST(ModelCurrent, DefaultCellFactorIsAbout25Point8PerVolt) {
  const double perVolt = ElementaryCharge / DefaultCell.n / BoltzmannConstant / DefaultCell.T;
  EXPECT_NEAR(perVolt, 25.78, 0.01);
  EXPECT_DOUBLE_EQ(DefaultCell.Jph * DefaultCell.S, 5e-3);
  EXPECT_DOUBLE_EQ(DefaultCell.Jo * DefaultCell.S, 5e-13);
}

TEST(ModelCurrent, ZeroDivisorsRaiseZeroDivide) {
  for (double CellParameters::*field : {&CellParameters::n, &CellParameters::T, &CellParameters::Rsh}) {
    CellParameters cell = DefaultCell;
    cell.*field = 0;
    // The bias keeps V - I * Rs away from zero; a zero numerator would make this 0/0, which raises
    // EInvalidOp instead.
    EXPECT_ERROR(ModelCurrent(cell, -0.2, -5e-3), EZeroDivide, "0 による浮動小数点数除算");
  }
}

TEST(ModelCurrent, OverflowingExponentialIsReportedAndGivesInfinity) {
  CapturedReports reports;
  CellParameters cell = DefaultCell;
  // The junction voltage becomes -0.2 + 5e-3 * 6000 = 29.8 V, and at 25.78 per volt the exponent
  // is about 768, beyond the limit near 709.78.
  cell.Rs = 6000;
  EXPECT_EQ(ModelCurrent(cell, -0.2, -5e-3), Infinity);
  cell.Jo = -cell.Jo;
  EXPECT_EQ(ModelCurrent(cell, -0.2, -5e-3), -Infinity);
  EXPECT_EQ(reports.calls, (std::vector<std::string>{"exp: OVERFLOW", "exp: OVERFLOW"}));
}

TEST(ModelCurrent, OverflowingExponentialWithoutSaturationCurrentIsInvalid) {
  CapturedReports reports;
  CellParameters cell = DefaultCell;
  cell.Rs = 6000;
  cell.Jo = 0;
  // Infinity times a zero saturation current is an invalid operation. The exponential has already
  // overflowed by then, so one report precedes the exception.
  EXPECT_ERROR(ModelCurrent(cell, -0.2, -5e-3), EInvalidOp, "不正な浮動小数点数演算命令");
  EXPECT_EQ(reports.calls.size(), 1u);
}

TEST(ModelCurrent, UnderflowingExponentialLeavesMinusSaturationCurrent) {
  CellParameters cell = DefaultCell;
  cell.Rsh = 1e300;  // shunt term negligible
  cell.Jph = 0;
  // The exponent is about -30 * 25.78 = -773, so the exponential is 0 and (0 - 1) * Jo * S
  // remains.
  EXPECT_DOUBLE_EQ(ModelCurrent(cell, -30, 0), -cell.Jo * cell.S);
}

TEST(ModelCurrent, ResultBeyondTheDoubleRangeOverflows) {
  CellParameters cell = DefaultCell;
  cell.Jo = 1e300;
  cell.S = 1e300;
  // The exponential is only about 1e10, but times 1e600 it exceeds a double while still fitting
  // the extended format, so the fault comes from storing the result.
  EXPECT_ERROR(ModelCurrent(cell, 0.9, 0), EOverflow, "浮動小数点数のオーバーフロー");
}

TEST(DeliveredPower, IsMinusCurrentTimesVoltage) {
  EXPECT_EQ(DeliveredPower(0.5, -2), 1.0);
  EXPECT_EQ(DeliveredPower(-0.5, -2), -1.0);
  EXPECT_EQ(DeliveredPower(0.5, 2), -1.0);
}

}  // namespace
}  // namespace ivcurve
