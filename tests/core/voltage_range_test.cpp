// Sweeps on a chosen voltage range: the default range is the window's sweep
// bit for bit, any other one walks its own running sum, and a range that gives
// no usable run of samples is refused before the sweep begins.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/errors.h"
#include "core/exact_curve.h"
#include "core/figures_of_merit.h"
#include "core/sweep.h"
#include "support/default_cell.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

using Reason = EInvalidVoltageRange::Reason;

TEST(VoltageRange, DefaultRangeGivesTheWindowsVoltagesBitForBit) {
  const std::vector<double> chosen = SweepVoltages(VoltageRange{-0.2, 0.9, 0.001});
  const std::vector<double>& window = SweepVoltages();
  ASSERT_EQ(chosen.size(), window.size());
  EXPECT_EQ(std::memcmp(chosen.data(), window.data(), chosen.size() * sizeof(double)), 0);
}

TEST(VoltageRange, OtherRangesWalkTheirOwnRunningSum) {
  const std::vector<double> voltages = SweepVoltages(VoltageRange{0, 1, 0.25});
  EXPECT_EQ(voltages, (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
  EXPECT_EQ(SweepVoltages(VoltageRange{0.3, 0.3, 1}), std::vector<double>{0.3});
  // A module's range: 0 V to 50 V in 10 mV steps.
  const std::vector<double> module = SweepVoltages(VoltageRange{0, 50, 0.01});
  EXPECT_EQ(module.size(), 5001u);
  EXPECT_NEAR(module.back(), 50, 1e-9);
}

TEST(VoltageRange, UnusableRangesAreRefusedWithTheirReason) {
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* Name;
    VoltageRange Range;
    Reason Expected;
  } cases[] = {
      {"reversed", {0.9, -0.2, 0.001}, Reason::Reversed},
      {"step backwards", {-0.2, 0.9, -0.001}, Reason::NoAdvance},
      {"zero step", {-0.2, 0.9, 0}, Reason::NoAdvance},
      {"step below the voltages' resolution", {1e6, 2e6, 1e-12}, Reason::NoAdvance},
      {"infinite stop", {0, Infinity, 1}, Reason::NotFinite},
      {"NaN step", {0, 1, std::nan("")}, Reason::NotFinite},
      {"eleven million samples", {0, 11, 1e-6}, Reason::TooManySamples},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      SweepVoltages(c.Range);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidVoltageRange& refused) {
      EXPECT_EQ(refused.Why(), c.Expected);
    }
  }
  // Ten million samples exactly are allowed.
  EXPECT_EQ(SweepVoltages(VoltageRange{0, 9999999, 1}).size(), 10000000u);
}

TEST(VoltageRange, BrighterCellReachesOpenCircuitOnAWiderRange) {
  CellParameters brighter = DefaultCell;
  brighter.Jph = 15e-3;
  const auto sweep = [&](const VoltageRange& range) {
    return RunSweep(brighter, [](const SweepSample&) {}, SearchMethod::Fast, nullptr, MaxSweepEvaluations, range);
  };
  EXPECT_ERROR(ComputeFiguresOfMerit(brighter.S, sweep({})), ENoOpenCircuit, "開放電圧が掃引範囲内にありません");
  const FiguresOfMerit undefined =
      ComputeFiguresOfMerit(brighter.S, sweep({}), DefaultIrradiance, MissingOpenCircuit::Undefined);
  EXPECT_TRUE(std::isnan(undefined.Voc) && std::isnan(undefined.FF) && std::isnan(undefined.Roc));
  EXPECT_GT(undefined.Isc, 7.4e-3);
  const FiguresOfMerit f = ComputeFiguresOfMerit(brighter.S, sweep({-0.2, 1.0, 0.001}));
  EXPECT_NEAR(f.Voc, ComputeExactFigures(brighter).Voc, 1e-5);
}

TEST(VoltageRange, RangeWithoutShortCircuitLeavesIscAndRscUndefined) {
  const SweepResult sweep =
      RunSweep(DefaultCell, [](const SweepSample&) {}, SearchMethod::Fast, nullptr, MaxSweepEvaluations,
               {0.1, 0.95, 0.001});
  const FiguresOfMerit f = ComputeFiguresOfMerit(DefaultCell.S, sweep, DefaultIrradiance, MissingOpenCircuit::Undefined);
  EXPECT_TRUE(std::isnan(f.Isc) && std::isnan(f.Rsc) && std::isnan(f.FF));
  EXPECT_NEAR(f.Voc, 0.8931, 0.0001);
}

TEST(VoltageRange, RangeBeyondTheEvaluationBudgetEndsAsADivergedSearch) {
  EXPECT_THROW(RunSweep(DefaultCell, [](const SweepSample&) {}, SearchMethod::Literal, nullptr, 1000,
                        {-0.2, 0.9, 0.001}),
               ESearchDiverged);
}

}  // namespace
}  // namespace ivcurve
