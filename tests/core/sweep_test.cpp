#include "core/sweep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/math_error_report.h"
#include "support/default_cell.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

struct RecordedSweep {
  std::vector<SweepSample> Samples;
  std::vector<SearchCount> Counts;
  SweepResult Result;
};

RecordedSweep SweepLiterally(const CellParameters& cell) {
  RecordedSweep sweep;
  sweep.Result = RunSweep(
      cell, [&](const SweepSample& sample) { sweep.Samples.push_back(sample); }, SearchMethod::Literal,
      &sweep.Counts);
  return sweep;
}

// The literal scan of the default cell takes about a second: run it once.
class DefaultSweep : public testing::Test {
 protected:
  static void SetUpTestSuite() { sweep_ = new RecordedSweep(SweepLiterally(DefaultCell)); }
  static void TearDownTestSuite() { delete sweep_; }
  static const RecordedSweep& Sweep() { return *sweep_; }

 private:
  static RecordedSweep* sweep_;
};
RecordedSweep* DefaultSweep::sweep_ = nullptr;

TEST_F(DefaultSweep, HasElevenHundredSamplesOnTheRunningVoltageSum) {
  const std::vector<SweepSample>& samples = Sweep().Samples;
  ASSERT_EQ(samples.size(), 1100u);
  EXPECT_EQ(samples.front().V, -0.2);
  EXPECT_EQ(samples.front().I, -5e-3 + 1e-9);
  EXPECT_NEAR(samples[200].V, 1.6e-16, 0.1e-16);  // the 201st sample is just above zero
  EXPECT_LT(samples[199].V, 0);
  EXPECT_NEAR(samples.back().V, 0.899, 1e-12);
  EXPECT_GT(samples.back().V, 0.899);
  for (size_t i = 1; i < samples.size(); ++i) {
    ASSERT_GT(samples[i].V, samples[i - 1].V);
    ASSERT_GT(samples[i].I, samples[i - 1].I);
  }
}

TEST_F(DefaultSweep, SamplesStandOnTheSweepVoltagesBitForBit) {
  const std::vector<double> voltages = SweepVoltages();
  const std::vector<SweepSample>& samples = Sweep().Samples;
  ASSERT_EQ(voltages.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(std::memcmp(&voltages[i], &samples[i].V, sizeof(double)), 0) << i;
  }
}

TEST_F(DefaultSweep, SearchLagsAtTheStartThenClimbsTwentyStepsPerSample) {
  const std::vector<SearchCount>& counts = Sweep().Counts;
  const std::vector<SweepSample>& samples = Sweep().Samples;
  for (int i = 0; i < 158; ++i) ASSERT_EQ(counts[i].Steps, 1) << "sample " << i + 1;
  EXPECT_EQ(counts[158].Steps, 2);
  EXPECT_NEAR(samples[158].V, -0.042, 1e-12);
  int i = 159;
  for (; samples[i].V < 0.2; ++i) ASSERT_EQ(counts[i].Steps, 20) << "sample " << i + 1;
  for (; counts[i].Steps == 20; ++i) {
  }
  EXPECT_NEAR(samples[i].V, 0.256, 0.01);  // where the count starts to grow
  EXPECT_EQ(counts.back().Steps, 57700);
  for (const SearchCount& count : counts) ASSERT_EQ(count.Evaluations, count.Steps);
}

TEST_F(DefaultSweep, EvaluatesTheModelAboutFiveMillionTimes) {
  EXPECT_EQ(Sweep().Result.Evaluations, 5337478);
}

TEST_F(DefaultSweep, CapturesTheCrossingsAndTheMaximumPower) {
  const SweepResult& r = Sweep().Result;
  const std::vector<SweepSample>& samples = Sweep().Samples;
  const CrossingSamples& c = r.Crossings;
  EXPECT_EQ(c.ScBefore.V, samples[199].V);
  EXPECT_EQ(c.ScBefore.I, samples[199].I);
  EXPECT_NEAR(c.ScBefore.I, -5e-3 + 0.98e-6, 1e-12);
  EXPECT_EQ(c.ScAfter.V, samples[200].V);
  EXPECT_NEAR(c.ScAfter.I, -5e-3 + 1.00e-6, 1e-12);
  EXPECT_NEAR(c.OcBefore.V, 0.893, 1e-12);
  EXPECT_NEAR(c.OcBefore.I, -4.67e-6, 0.01e-6);
  EXPECT_NEAR(c.OcAfter.V, 0.894, 1e-12);
  EXPECT_NEAR(c.OcAfter.I, 5.17e-5, 0.01e-5);
  EXPECT_TRUE(c.HasOcBefore && c.HasOcAfter);
  EXPECT_EQ(r.Pmax, 0.0034549733879300883);
  EXPECT_NEAR(samples[932].V, 0.732, 1e-12);
  EXPECT_EQ(DeliveredPower(samples[932].V, samples[932].I), r.Pmax);
  EXPECT_NEAR(samples.back().I, 3.37e-4, 0.01e-4);
}

TEST(Sweep, DarkCellLagsAboveZeroAndNeverCrossesOpenCircuit) {
  CellParameters cell = DefaultCell;
  cell.Jph = 0;
  const RecordedSweep sweep = SweepLiterally(cell);
  const CrossingSamples& c = sweep.Result.Crossings;
  EXPECT_FALSE(c.HasOcBefore);
  EXPECT_EQ(c.OcBefore.V, 0);
  EXPECT_EQ(c.OcBefore.I, 0);
  EXPECT_TRUE(c.HasOcAfter);
  EXPECT_EQ(c.OcAfter.V, -0.2);
  EXPECT_EQ(c.OcAfter.I, 1e-9);
  EXPECT_NEAR(c.ScAfter.I, 2.0e-7, 0.02e-7);
  EXPECT_NEAR(sweep.Result.Pmax, 1.0e-8, 0.01e-8);
}

TEST(Sweep, ZeroAreaLeavesOnlyTheShuntAndCapturesLikeADarkCell) {
  CellParameters cell = DefaultCell;
  cell.S = 0;
  const RecordedSweep sweep = SweepLiterally(cell);
  EXPECT_EQ(sweep.Samples.size(), 1100u);
  EXPECT_FALSE(sweep.Result.Crossings.HasOcBefore);
  EXPECT_EQ(sweep.Result.Crossings.OcAfter.I, 1e-9);
}

TEST(Sweep, OpenCircuitAboveTheSweepLeavesOcAfterEmpty) {
  CellParameters cell = DefaultCell;
  cell.Jo = 1e-14;
  const RecordedSweep sweep = SweepLiterally(cell);
  const CrossingSamples& c = sweep.Result.Crossings;
  EXPECT_TRUE(c.HasOcBefore);
  EXPECT_EQ(c.OcBefore.V, sweep.Samples.back().V);
  EXPECT_FALSE(c.HasOcAfter);
  EXPECT_EQ(c.OcAfter.V, 0);
  EXPECT_EQ(c.OcAfter.I, 0);
}

TEST(Sweep, ZeroDivisorEndsTheSweepBeforeTheFirstSample) {
  for (double CellParameters::*field : {&CellParameters::n, &CellParameters::T, &CellParameters::Rsh}) {
    CellParameters cell = DefaultCell;
    cell.*field = 0;
    int delivered = 0;
    EXPECT_ERROR(RunSweep(cell, [&](const SweepSample&) { ++delivered; }, SearchMethod::Literal), EZeroDivide,
                 "0 による浮動小数点数除算");
    EXPECT_EQ(delivered, 0);
  }
}

TEST(Sweep, SinkErrorEndsTheSweepAndKeepsWhatWasDelivered) {
  int delivered = 0;
  EXPECT_ERROR(RunSweep(
                   DefaultCell,
                   [&](const SweepSample&) {
                     if (++delivered == 3) throw Exception("sink full");
                   },
                   SearchMethod::Literal),
               Exception, "sink full");
  EXPECT_EQ(delivered, 3);
}

TEST(Sweep, CurrentBeyondTheSearchResolutionDiverges) {
  CellParameters cell = DefaultCell;
  cell.Jph = -4e7;  // starts at +2e7 A, where adding 1 nA no longer changes a double
  int delivered = 0;
  EXPECT_ERROR(RunSweep(cell, [&](const SweepSample&) { ++delivered; }, SearchMethod::Literal), ESearchDiverged,
               "電流の探索が収束しません (V = -0.2 V)");
  EXPECT_EQ(delivered, 0);
}

TEST(SearchCurrentLiteral, StopsWithTheErrorWhenItsBudgetRunsOut) {
  CellParameters cell = DefaultCell;
  cell.Rs = 1000;  // millions of steps at the first sample
  EXPECT_ERROR(SearchCurrentLiteral(cell, -0.2, -5e-3, 1000), ESearchDiverged,
               "電流の探索が収束しません (V = -0.2 V)");
  const SearchOutcome found = SearchCurrentLiteral(DefaultCell, -0.2, -5e-3, 1);
  EXPECT_EQ(found.Count.Evaluations, 1);
}

// With Rs = 1 MOhm the exponent starts at about 709.99 and falls 0.0258 per
// step, so the first eight steps overflow and the scan then goes on to the
// current. It reports every overflowing step it takes, also where its budget
// runs out among them.
TEST(SearchCurrentLiteral, ReportsEveryOverflowingStepWithinItsBudget) {
  CellParameters cell = DefaultCell;
  cell.Rs = 1e6;
  const double start = -2.7742e-5;
  int reports = 0;
  const MathErrorReport outer = InstallMathErrorReport([&](std::string_view, std::string_view) { ++reports; });
  EXPECT_ERROR(SearchCurrentLiteral(cell, -0.2, start, 5), ESearchDiverged, "電流の探索が収束しません (V = -0.2 V)");
  EXPECT_EQ(reports, 5);
  reports = 0;
  EXPECT_ERROR(SearchCurrentLiteral(cell, -0.2, start, 1000), ESearchDiverged, "電流の探索が収束しません (V = -0.2 V)");
  EXPECT_EQ(reports, 8);
  reports = 0;
  const SearchOutcome found = SearchCurrentLiteral(cell, -0.2, start, MaxSweepEvaluations);
  InstallMathErrorReport(outer);
  EXPECT_EQ(reports, 8);
  EXPECT_EQ(found.Count.Steps, 26649);
}

// With Rs = -1 kOhm the junction voltage rises with the current, so from 0.9 V
// across the junction the diode runs away: the model current outruns the trial
// current for good. The scan climbs on, without a report for 26 million steps,
// until its budget runs out.
TEST(SearchCurrentLiteral, RunsAwayUntilItsBudgetRunsOut) {
  CellParameters cell = DefaultCell;
  cell.Rs = -1000;
  int reports = 0;
  const MathErrorReport outer = InstallMathErrorReport([&](std::string_view, std::string_view) { ++reports; });
  EXPECT_ERROR(SearchCurrentLiteral(cell, 0.5, 4e-4, 100'000), ESearchDiverged,
               "電流の探索が収束しません (V = 0.5 V)");
  InstallMathErrorReport(outer);
  EXPECT_EQ(reports, 0);
}

TEST(SearchCurrentLiteral, TakesAtLeastOneStepAndStopsOnTheGrid) {
  const double start = -4.9e-3;
  const SearchOutcome found = SearchCurrentLiteral(DefaultCell, 0.5, start, MaxSweepEvaluations);
  double I = start;
  for (std::int64_t k = 0; k < found.Count.Steps; ++k) I = static_cast<double>(1e-9L + I);
  EXPECT_EQ(found.I, I);
  EXPECT_GE(found.Count.Steps, 1);
  EXPECT_LE(ModelCurrent(DefaultCell, 0.5, found.I) - 1e-10L, found.I);
}

}  // namespace
}  // namespace ivcurve
