// Single samples that take the fast search to the edges of its proof, each
// searched fast and scanned literally: the same current, the same steps, the
// same error and the same overflow reports. And the block proof itself, which
// must refuse a block of steps that holds a step where the scan ends.

#include "core/search/sample_scan.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <typeinfo>

#include "core/errors.h"
#include "core/search/fast_search.h"
#include "core/math_error_report.h"
#include "core/sweep.h"
#include "support/default_cell.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

constexpr double SmallestSubnormal = 4.9406564584124654e-324;
constexpr int ScanEnds = -1;
// The reference's budget at a sample that cannot end, so it gives up in a
// fraction of a second.
constexpr std::int64_t EndlessSampleBudget = 1'000'000;

CellParameters With(double CellParameters::*field, double value) {
  CellParameters cell = DefaultCell;
  cell.*field = value;
  return cell;
}

std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// What one sample's search ends with.
struct SampleOutcome {
  double I = 0;
  SearchCount Count;
  std::string Error;  // class and message; empty when the search ended
  int Reports = 0;
};

template <typename Search>
SampleOutcome Observe(Search search) {
  SampleOutcome outcome;
  const MathErrorReport outer =
      InstallMathErrorReport([&](std::string_view, std::string_view) { ++outcome.Reports; });
  try {
    const SearchOutcome found = search();
    outcome.I = found.I;
    outcome.Count = found.Count;
  } catch (const Exception& error) {
    outcome.Error = std::string(typeid(error).name()) + ": " + WindowText(error);
  }
  InstallMathErrorReport(outer);
  return outcome;
}

struct SampleCase {
  const char* Name;
  CellParameters Cell;
  double V;
  double Start;  // the previous sample's current
  bool FastPath;  // found without scanning literally (told only where the search ends with a current)
  // For a scan that cannot end: the overflow reports of the fast search, which
  // stops at once, where the reference reports every overflowing step until
  // its budget runs out.
  int EndlessReports = ScanEnds;
};

// Names the case in test listings.
void PrintTo(const SampleCase& c, std::ostream* out) { *out << c.Name; }

const SampleCase SampleCases[] = {
    // I0 is about 9e307 A: the model's rounding is far beyond 1 nA, and its
    // diode term changes by some 1e301 A a step. The current stops where x
    // reaches 0, about 1e5 steps on.
    {"LargestSaturationCurrent", With(&CellParameters::Jo, DBL_MAX), 0.5, 0.0499, true},
    // The model falls, but the shunt term rises with the current.
    {"NegativeShuntResistance", With(&CellParameters::Rsh, -50e3), 0.7, -5e-3, true},
    // The exponent rises with the current (n < 0): the diode term rises, and
    // each block's bound loses its rise over the block.
    {"NegativeIdealityFactor", {0.5, 10e-3, 10, 50e3, -1.5, 300, 10e-13}, 0.5, -5e-3, true},
    // Jo < 0: the diode term is -5 mA * e^x and bounds the block at its larger
    // exponential; the stop lies near -0.42 mA.
    {"NegativeSaturationCurrent", With(&CellParameters::Jo, -1e-2), -0.1, -2e-3, true},
    // The exponent rises with the current, 25.8 per step, and overflows at the
    // 28th, where Jo * S < 0 makes the model -infinity: the scan stops there
    // after one report.
    {"RisingExponentStopsAtTheFirstOverflow", {0.5, -10, 1e9, 5e4, -1.5, 300, -SmallestSubnormal}, 0, 0, true},
    // With Jo * S > 0 the model is +infinity from there on, and the scan
    // cannot end: the fast search proves the run of overflowing steps at once.
    {"RisingExponentRunsIntoOverflow", {0.5, -10, 1e9, 5e4, -1.5, 300, SmallestSubnormal}, 0, 0, false, 1},
    // Step 1 already stops, although steps far above it go on.
    {"ConcaveMarginStoppingAtOnce", With(&CellParameters::Jo, -1), 0.5, 0, false},
    // Runaways: x rises with the current (n < 0), Jo * S > 0, and the margin
    // rises from step 1 on. The scan goes on until its model overflows the
    // double range, about 7.4e5 steps on, and faults there.
    {"RunawayIntoAnOverflowingModel", {0.5, 10e-3, 1e3, 50e3, -1.5, 300, 2e300}, 0, 0, false},
    // From x = 600 the exponential overflows some 4000 steps on, and the
    // model stays +infinity from there.
    {"RunawayIntoAnOverflowingExponential", {0.5, -10e-3, 1e6, 50e3, -1.5, 300, 1}, 0, 2.33e-5, false, 1},
    // With a small saturation current the runaway climbs far longer before its
    // exponential overflows; it is proven as quickly.
    {"RunawayWithASmallSaturationCurrent", {0.5, -10e-3, 1e6, 50e3, -1.5, 300, 10e-13}, 0, 2.33e-5, false, 1},
    // Rs = -1 kOhm: from 0.9 V across the junction the model current outruns
    // the trial current for good; the scan climbs 26 million steps into the
    // overflow of the exponential.
    {"RunawayOfNegativeSeriesResistance", With(&CellParameters::Rs, -1000), 0.5, 4e-4, false, 1},
};

class SingleSample : public testing::TestWithParam<SampleCase> {};

TEST_P(SingleSample, FastSearchEndsAsTheScan) {
  const SampleCase& c = GetParam();
  const bool endless = c.EndlessReports != ScanEnds;
  const std::int64_t budget = endless ? EndlessSampleBudget : MaxSweepEvaluations;
  const SampleOutcome literal = Observe([&] { return SearchCurrentLiteral(c.Cell, c.V, c.Start, budget); });
  const SampleOutcome fast = Observe([&] {
    FastCurrentSearch search(c.Cell);
    return search.Search(c.V, c.Start);
  });
  if (endless) {
    const ESearchDiverged diverged = ESearchDiverged(c.V);
    EXPECT_EQ(literal.Error, std::string(typeid(diverged).name()) + ": " + WindowText(diverged));
    EXPECT_EQ(fast.Error, literal.Error);
    EXPECT_EQ(fast.Reports, c.EndlessReports);
    return;
  }
  EXPECT_EQ(Bits(fast.I), Bits(literal.I)) << fast.I << " vs " << literal.I;
  EXPECT_EQ(fast.Count.Steps, literal.Count.Steps);
  EXPECT_EQ(fast.Error, literal.Error);
  EXPECT_EQ(fast.Reports, literal.Reports);
  if (c.FastPath) {
    EXPECT_GT(literal.Count.Steps, 20);
    EXPECT_LT(fast.Count.Evaluations, literal.Count.Steps / 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Cells, SingleSample, testing::ValuesIn(SampleCases),
                         [](const testing::TestParamInfo<SampleCase>& info) { return info.param.Name; });

// Jo * S = -0.5 A: at V = 0.5 the diode term is about -2e5 A at step 1, which
// stops; 1e8 steps on, at 0.1 A, it has fallen to nothing and the margin is
// positive again.
TEST(BlockProof, RefusesWhenTheFirstStepStops) {
  SampleScan scan(With(&CellParameters::Jo, -1), 0.5, 0);
  ASSERT_TRUE(scan.At(100'000'000).GoesOn);
  ASSERT_FALSE(scan.At(1).GoesOn);
  EXPECT_FALSE(scan.BlockGoesOn(1, 100'000'000));
}

// Rs < 0 makes the exponent rise with the current. From 0 A at 0.5 V the
// scan goes on (the photocurrent term is +5 mA), stops near 5 mA, and goes on
// again where the diode term has grown to thousands of amperes.
TEST(BlockProof, RefusesABlockAcrossAStop) {
  SampleScan scan({0.5, -10e-3, -10, 50e3, 1.5, 300, 10e-13}, 0.5, 0);
  ASSERT_TRUE(scan.At(1).GoesOn);
  ASSERT_TRUE(scan.At(100'000'000).GoesOn);
  ASSERT_FALSE(scan.At(10'000'000).GoesOn);
  EXPECT_FALSE(scan.BlockGoesOn(1, 100'000'000));
  EXPECT_FALSE(scan.BlockGoesOn(10'000'000, 100'000'000));
}

// With I0 = 1.8e308 A, step 1 at x = 1 makes a model beyond the double range:
// the scan raises EOverflow there. A later step that goes on must not let the
// proof skip it.
TEST(BlockProof, RefusesWhereAnEarlierStepOverflows) {
  const CellParameters cell{1, 10e-3, 10, 50e3, 1.5, 300, DBL_MAX};
  const double V = 0.5;
  SampleScan scan(cell, V, (V - 1 / 25.78) / 10);
  ASSERT_TRUE(scan.At(3'000'000).GoesOn);
  EXPECT_THROW(ModelCurrent(cell, V, scan.Trials.At(1)), EOverflow);
  EXPECT_TRUE(scan.At(1).Faults);
  EXPECT_FALSE(scan.BlockGoesOn(1, 3'000'000));
}

}  // namespace
}  // namespace ivcurve
