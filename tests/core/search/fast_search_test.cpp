// The fast search against the literal scan, sample by sample and bit for bit:
// samples, search steps, crossings, Pmax, figures of merit, errors and the
// math-error reports along the way.

#include "core/search/fast_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/checked_float.h"
#include "core/errors.h"
#include "core/figures_of_merit.h"
#include "core/math_error_report.h"
#include "core/sweep.h"
#include "core/search/trial_currents.h"
#include "support/default_cell.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

std::uint64_t Bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string ErrorText(const Exception& error) { return std::string(typeid(error).name()) + ": " + WindowText(error); }

// Everything a sweep and the figures after it let a caller see.
struct ObservedRun {
  std::vector<SweepSample> Samples;
  std::vector<SearchCount> Counts;
  std::int64_t Reports = 0;
  SweepResult Sweep;
  std::string SweepError;  // empty when the sweep completed
  FiguresOfMerit Figures{};
  std::string FiguresError;
  std::int64_t Evaluations = 0;
};

enum class Search { Literal, Fast };

ObservedRun Observe(const CellParameters& cell, Search search, std::int64_t budget = MaxSweepEvaluations) {
  ObservedRun run;
  const MathErrorReport outer =
      InstallMathErrorReport([&](std::string_view, std::string_view) { ++run.Reports; });
  const SampleSink sink = [&](const SweepSample& sample) { run.Samples.push_back(sample); };
  try {
    switch (search) {
      case Search::Literal:
        run.Sweep = RunSweep(cell, sink, SearchMethod::Literal, &run.Counts, budget);
        break;
      case Search::Fast:
        run.Sweep = RunSweep(cell, sink, SearchMethod::Fast, &run.Counts, budget);
        break;
    }
    run.Evaluations = run.Sweep.Evaluations;
    try {
      run.Figures = ComputeFiguresOfMerit(cell.S, run.Sweep);
    } catch (const Exception& error) {
      run.FiguresError = ErrorText(error);
    }
  } catch (const Exception& error) {
    run.SweepError = ErrorText(error);
  }
  InstallMathErrorReport(outer);
  return run;
}

void ExpectSameSample(const SweepSample& expected, const SweepSample& actual, const std::string& where) {
  EXPECT_EQ(Bits(expected.V), Bits(actual.V)) << where << " V";
  EXPECT_EQ(Bits(expected.I), Bits(actual.I)) << where << " I " << expected.I << " vs " << actual.I;
}

void ExpectSameRun(const ObservedRun& literal, const ObservedRun& fast) {
  ASSERT_EQ(literal.Samples.size(), fast.Samples.size());
  for (size_t i = 0; i < literal.Samples.size(); ++i) {
    ExpectSameSample(literal.Samples[i], fast.Samples[i], "sample " + std::to_string(i + 1));
    ASSERT_EQ(literal.Counts[i].Steps, fast.Counts[i].Steps) << "sample " << i + 1;
    if (testing::Test::HasFailure()) return;
  }
  EXPECT_EQ(literal.Reports, fast.Reports);
  EXPECT_EQ(literal.SweepError, fast.SweepError);
  const CrossingSamples& a = literal.Sweep.Crossings;
  const CrossingSamples& b = fast.Sweep.Crossings;
  ExpectSameSample(a.ScBefore, b.ScBefore, "ScBefore");
  ExpectSameSample(a.ScAfter, b.ScAfter, "ScAfter");
  ExpectSameSample(a.OcBefore, b.OcBefore, "OcBefore");
  ExpectSameSample(a.OcAfter, b.OcAfter, "OcAfter");
  EXPECT_EQ(a.HasOcBefore, b.HasOcBefore);
  EXPECT_EQ(a.HasOcAfter, b.HasOcAfter);
  EXPECT_EQ(Bits(literal.Sweep.Pmax), Bits(fast.Sweep.Pmax));
  EXPECT_EQ(literal.FiguresError, fast.FiguresError);
  const double expected[] = {literal.Figures.Pmax, literal.Figures.Isc, literal.Figures.Voc, literal.Figures.FF,
                             literal.Figures.Efficiency, literal.Figures.Roc, literal.Figures.Rsc};
  const double actual[] = {fast.Figures.Pmax, fast.Figures.Isc, fast.Figures.Voc, fast.Figures.FF,
                           fast.Figures.Efficiency, fast.Figures.Roc, fast.Figures.Rsc};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Bits(expected[i]), Bits(actual[i])) << "figure " << i;
}

CellParameters With(double CellParameters::*field, double value) {
  CellParameters cell = DefaultCell;
  cell.*field = value;
  return cell;
}

struct NamedCell {
  const char* Name;
  CellParameters Cell;
};

// Names the case in test listings.
void PrintTo(const NamedCell& c, std::ostream* out) { *out << c.Name; }

const NamedCell NamedCells[] = {
    {"Defaults", DefaultCell},
    {"NoSeriesResistance", With(&CellParameters::Rs, 0)},
    {"SeriesResistance1000", With(&CellParameters::Rs, 1000)},
    {"Dark", With(&CellParameters::Jph, 0)},
    {"NoArea", With(&CellParameters::S, 0)},
    {"OpenCircuitAboveTheSweep", With(&CellParameters::Jo, 1e-14)},
    // The shunt term is some thousand amperes at the start of a sample and
    // nearly cancels at its end.
    {"TinyShuntResistance", {0.5, 1e-4, 1000, 1e-6, 1.5, 300, 10e-13}},
    {"OverflowingSeriesResistance5600", With(&CellParameters::Rs, 5600)},
    {"OverflowingSeriesResistance6000", With(&CellParameters::Rs, 6000)},
    {"OverflowingAt200Kelvin", {0.5, 10e-3, 4000, 50e3, 1.5, 200, 10e-13}},
    {"OverflowingWithIdealityOneHalf", {0.5, 10e-3, 2000, 50e3, 0.5, 300, 10e-13}},
    {"ZeroTemperature", With(&CellParameters::T, 0)},
    // Signs outside the physical cell, where the terms of the model move
    // different ways as the current rises.
    {"NegativeIdealityAndTemperature", {0.5, 10e-3, 10, 50e3, -1.5, -300, 10e-13}},
    {"NegativeShuntResistance", With(&CellParameters::Rsh, -50e3)},
    {"NegativeSeriesResistance", With(&CellParameters::Rs, -1)},
    {"HugeSaturationCurrent", {0.5, 10e-3, 1000, 50e3, 1.5, 300, 1e200}},
    {"NegativeSaturationCurrent", With(&CellParameters::Jo, -1e-13)},
    {"NegativeIdealityFactor", With(&CellParameters::n, -1.5)},
};

class NamedCellDifferential : public testing::TestWithParam<NamedCell> {};

TEST_P(NamedCellDifferential, FastSearchGivesTheLiteralRunBitForBit) {
  const ObservedRun literal = Observe(GetParam().Cell, Search::Literal);
  const ObservedRun fast = Observe(GetParam().Cell, Search::Fast);
  ExpectSameRun(literal, fast);
  EXPECT_LE(fast.Evaluations, literal.Evaluations);
}

INSTANTIATE_TEST_SUITE_P(Cells, NamedCellDifferential, testing::ValuesIn(NamedCells),
                         [](const testing::TestParamInfo<NamedCell>& info) { return info.param.Name; });

const NamedCell& Named(const std::string& name) {
  for (const NamedCell& named : NamedCells) {
    if (name == named.Name) return named;
  }
  throw std::invalid_argument(name);
}

// The scan makes one evaluation per step, and both searches take the same steps.
TEST(FastSearch, SweepsNeedFarFewerEvaluations) {
  constexpr std::int64_t SpeedUp = 1000;
  constexpr std::int64_t TinyShuntSpeedUp = 100;
  const struct {
    const char* Name;
    std::int64_t SpeedUp;
  } cases[] = {{"Defaults", SpeedUp},
               {"TinyShuntResistance", TinyShuntSpeedUp},
               {"NegativeIdealityAndTemperature", SpeedUp},
               {"NegativeShuntResistance", SpeedUp},
               {"NegativeSeriesResistance", SpeedUp},
               {"HugeSaturationCurrent", SpeedUp}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ObservedRun fast = Observe(Named(c.Name).Cell, Search::Fast);
    std::int64_t steps = 0;
    for (const SearchCount& count : fast.Counts) steps += count.Steps;
    EXPECT_GE(steps, c.SpeedUp * fast.Evaluations) << steps << " steps, " << fast.Evaluations << " evaluations";
  }
}

// With a parameter that is not finite (T = +infinity: no junction voltage
// reaches the diode) no block of more than one step is proven, so the search
// evaluates every step it does not skip: the literal scan, found its own way
// through probes and ever shorter blocks.
TEST(FastSearch, CellsWithoutBlockProofsStillGiveTheLiteralRun) {
  for (const NamedCell& named : {Named("Defaults"), Named("OpenCircuitAboveTheSweep")}) {
    SCOPED_TRACE(named.Name);
    CellParameters cell = named.Cell;
    cell.T = std::numeric_limits<double>::infinity();
    SampleScan scan(cell, 0.5, -1e-2);
    ASSERT_TRUE(scan.At(1).GoesOn && scan.At(2).GoesOn);
    ASSERT_FALSE(scan.BlockGoesOn(1, 2));
    ExpectSameRun(Observe(cell, Search::Literal), Observe(cell, Search::Fast));
  }
}

// Without a shunt path (Rsh = +infinity) the shunt term is zero at every step,
// and blocks are proven as for any cell: the literal run, with few evaluations.
TEST(FastSearch, CellsWithoutShuntAreProvenAsAnyOther) {
  for (const NamedCell& named : {Named("Defaults"), Named("OpenCircuitAboveTheSweep")}) {
    SCOPED_TRACE(named.Name);
    CellParameters cell = named.Cell;
    cell.Rsh = std::numeric_limits<double>::infinity();
    SampleScan scan(cell, 0.5, -1e-2);
    ASSERT_TRUE(scan.BlockGoesOn(1, 2));
    const ObservedRun fast = Observe(cell, Search::Fast);
    ExpectSameRun(Observe(cell, Search::Literal), fast);
    EXPECT_LT(fast.Evaluations, 100000);
  }
}

// The scan takes the first sample's overflowing steps one by one and reports
// each. With a budget that ends among them it diverges there; the fast search
// proves at once that the budget cannot lead out of the overflow and diverges
// at the same sample after one report.
TEST(FastSearch, OverflowOutlastingTheBudgetDivergesWhereTheScanDoes) {
  const CellParameters cell = With(&CellParameters::Rs, 6000);
  const double V = StartVoltage;
  std::int64_t overflowingSteps = 0;
  for (double I = -cell.Jph * cell.S; ExpOverflows(JunctionExponent(cell, V, RaisedTrialCurrent(I)));
       I = RaisedTrialCurrent(I)) {
    ++overflowingSteps;
  }
  ASSERT_GT(overflowingSteps, 1);
  for (const std::int64_t budget : {overflowingSteps - 1, overflowingSteps}) {
    SCOPED_TRACE(budget);
    const ObservedRun literal = Observe(cell, Search::Literal, budget);
    EXPECT_EQ(literal.SweepError, ErrorText(ESearchDiverged(V)));
    EXPECT_EQ(literal.Reports, budget);
    ObservedRun expected = literal;
    expected.Reports = 1;
    ExpectSameRun(expected, Observe(cell, Search::Fast, budget));
  }
}

// Whether a literal run that diverged did so because its budget ran out, not
// because a step stopped raising the current: the search at the sample after
// the last one delivered could take every evaluation left.
bool UsedWholeBudget(const CellParameters& cell, const ObservedRun& literal, std::int64_t budget) {
  const std::vector<double> voltages = SweepVoltages();
  if (literal.Samples.size() >= voltages.size()) return false;
  if (literal.SweepError != ErrorText(ESearchDiverged(voltages[literal.Samples.size()]))) return false;
  std::int64_t left = budget;
  for (const SearchCount& count : literal.Counts) left -= count.Evaluations;
  TrialCurrents trials(literal.Samples.empty() ? ToDouble(-Extended(cell.Jph) * cell.S) : literal.Samples.back().I);
  return trials.Reach(left) == left;
}

// A value between low and high, spread evenly over orders of magnitude.
double LogUniform(std::mt19937_64& random, double low, double high) {
  return std::exp(std::uniform_real_distribution<double>(std::log(low), std::log(high))(random));
}

// A cell with every parameter in its usual range, one in eight without series resistance.
CellParameters GeneratedCell(std::mt19937_64& random) {
  return {LogUniform(random, 1e-3, 10),
          LogUniform(random, 1e-7, 1e-2),
          random() % 8 == 0 ? 0 : LogUniform(random, 1e-2, 1e5),
          LogUniform(random, 1e-1, 1e8),
          LogUniform(random, 0.5, 4),
          LogUniform(random, 150, 500),
          LogUniform(random, 1e-18, 1e-6)};
}

// Parameter sets spread over orders of magnitude; those whose literal sweep
// would take more than LiteralStepBudget steps are skipped, so the test runs in seconds.
constexpr int GeneratedCellCount = 300;
constexpr std::int64_t LiteralStepBudget = 40'000;
constexpr std::uint32_t GeneratorSeed = 20240607;

TEST(FastSearch, GeneratedCellsGiveTheLiteralRunBitForBit) {
  std::mt19937_64 random(GeneratorSeed);
  int compared = 0;
  int attempts = 0;
  while (compared < GeneratedCellCount) {
    ASSERT_LT(++attempts, 50 * GeneratedCellCount) << "too few cheap cells";
    const CellParameters cell = GeneratedCell(random);
    // A start whose exponential overflows is scanned literally by both; the named cells cover it.
    if (ExpOverflows(JunctionExponent(cell, StartVoltage, -cell.Jph * cell.S))) continue;
    const ObservedRun fast = Observe(cell, Search::Fast);
    std::int64_t steps = 0;
    for (const SearchCount& count : fast.Counts) steps += count.Steps;
    if (steps > LiteralStepBudget) continue;
    SCOPED_TRACE(testing::Message() << "S=" << cell.S << " Jph=" << cell.Jph << " Rs=" << cell.Rs
                                    << " Rsh=" << cell.Rsh << " n=" << cell.n << " T=" << cell.T
                                    << " Jo=" << cell.Jo);
    ExpectSameRun(Observe(cell, Search::Literal), fast);
    if (testing::Test::HasFailure()) return;
    ++compared;
  }
}

// Parameter sets of any sign, now and then with an extreme saturation current
// or shunt resistance: every shape of the model. Both searches get the same
// small budget. Where the literal scan ends a search for want of that budget,
// the fast search may complete it, end it elsewhere or make fewer overflow
// reports: only such runs are skipped.
constexpr int SignedCellCount = 200;
constexpr std::int64_t SignedCellBudget = 200'000;
constexpr std::uint32_t SignedGeneratorSeed = 20261215;

TEST(FastSearch, GeneratedCellsOfAnySignGiveTheLiteralRunBitForBit) {
  std::mt19937_64 random(SignedGeneratorSeed);
  auto signed_ = [&](double value) { return random() % 3 == 0 ? -value : value; };
  int compared = 0;
  int attempts = 0;
  while (compared < SignedCellCount) {
    ASSERT_LT(++attempts, 10 * SignedCellCount) << "too few cheap cells";
    CellParameters cell = GeneratedCell(random);
    if (random() % 8 == 0) cell.Jo = LogUniform(random, 1e-6, 1e300);
    if (random() % 8 == 0) cell.Rsh = LogUniform(random, 1e-300, 1e-3);
    for (double CellParameters::*field : {&CellParameters::S, &CellParameters::Jph, &CellParameters::Rs,
                                          &CellParameters::Rsh, &CellParameters::n, &CellParameters::T,
                                          &CellParameters::Jo}) {
      cell.*field = signed_(cell.*field);
    }
    const ObservedRun literal = Observe(cell, Search::Literal, SignedCellBudget);
    const ObservedRun fast = Observe(cell, Search::Fast, SignedCellBudget);
    if (UsedWholeBudget(cell, literal, SignedCellBudget)) continue;
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << "S=" << cell.S << " Jph=" << cell.Jph
                                    << " Rs=" << cell.Rs << " Rsh=" << cell.Rsh << " n=" << cell.n
                                    << " T=" << cell.T << " Jo=" << cell.Jo);
    ExpectSameRun(literal, fast);
    if (testing::Test::HasFailure()) return;
    ++compared;
  }
}

// Cells without a diode or photocurrent term and a shunt term that rises with
// the current: with Rs / Rsh = -1 the margin is -V / Rsh at every step, and the
// scan climbs to where a step no longer raises the current. Where the literal
// run uses its whole budget the fast one must still end, with the unbounded
// scan's outcome: the sweep's error, or none where it completes.
constexpr std::int64_t RisingShuntBudget = 200'000;

TEST(FastSearch, RisingShuntTermsEndAsTheUnboundedScan) {
  const std::string diverges = ErrorText(ESearchDiverged(StartVoltage));
  const std::string completes;
  struct {
    double S;
    double Jph;
    double Rs;
    double Rsh;
    double Jo;
    const std::string& Error;
  } const cases[] = {
      {0, 10e-3, 13, -13, 10e-13, diverges},    {0, 10e-3, 13, -1, 10e-13, diverges},
      {0, 10e-3, 13, -1e6, 10e-13, completes},  {0, 10e-3, 0, -13, 10e-13, completes},
      {0, 10e-3, -13, -13, 10e-13, completes},  {0, 10e-3, -13, -1, 10e-13, completes},
      {0.5, 0, 13, -13, 10e-13, diverges},      {0.5, 10e-3, 13, -13, 0, diverges},
      {0.5, 0, 13, -1, 0, diverges},            {0.5, 0, 0, -1, 0, completes},
      {0.5, 10e-3, 13, -1e6, 0, completes},     {0.5, 0, -13, -13, 0, completes},
  };
  for (const auto& c : cases) {
    const CellParameters cell{c.S, c.Jph, c.Rs, c.Rsh, 1.5, 300, c.Jo};
    SCOPED_TRACE(testing::Message() << "S=" << c.S << " Jph=" << c.Jph << " Rs=" << c.Rs << " Rsh=" << c.Rsh
                                    << " Jo=" << c.Jo);
    const ObservedRun literal = Observe(cell, Search::Literal, RisingShuntBudget);
    const ObservedRun fast = Observe(cell, Search::Fast, RisingShuntBudget);
    EXPECT_EQ(fast.SweepError, c.Error);
    if (!UsedWholeBudget(cell, literal, RisingShuntBudget)) ExpectSameRun(literal, fast);
  }
}

// Just off the cell above (Rsh = -13.0000001), the margin falls by about
// 8e-18 A a step and crosses zero near 2e6 A, where the model's rounding noise
// dwarfs it: no proof carries long blocks there. Each proof counts against the
// budget as an evaluation does, so the sweep ends with the budget instead of
// proving small blocks for minutes.
TEST(FastSearch, ProofsInNoiseEndWithTheBudget) {
  const CellParameters cell{0, 10e-3, 13, -13.0000001, 1.5, 300, 10e-13};
  const ObservedRun fast = Observe(cell, Search::Fast, RisingShuntBudget);
  EXPECT_EQ(fast.SweepError, ErrorText(ESearchDiverged(StartVoltage)));
}

// Cells whose scans take millions of steps at some samples: a large series
// resistance (long first samples) or a small shunt resistance (every sample
// long). One such sample of each cell, picked at random, is scanned literally
// from the current before it and compared with the fast sweep's sample and
// with a fresh fast search of that sample alone.
constexpr int ExpensiveSampleCount = 8;
constexpr std::int64_t FewestExpensiveSteps = 1'000'000;
constexpr std::int64_t MostExpensiveSteps = 4'000'000;
constexpr std::uint32_t ExpensiveSeed = 20261216;

TEST(FastSearch, RandomExpensiveSamplesGiveTheLiteralScanBitForBit) {
  std::mt19937_64 random(ExpensiveSeed);
  int compared = 0;
  int attempts = 0;
  while (compared < ExpensiveSampleCount) {
    ASSERT_LT(++attempts, 50 * ExpensiveSampleCount) << "too few expensive samples";
    CellParameters cell = GeneratedCell(random);
    if (random() % 2 == 0) {
      cell.Rs = LogUniform(random, 1e2, 5e3);
    } else {
      cell.Rsh = LogUniform(random, 0.3, 30);
    }
    const ObservedRun fast = Observe(cell, Search::Fast);
    std::vector<size_t> expensive;
    for (size_t i = 0; i < fast.Counts.size(); ++i) {
      const std::int64_t steps = fast.Counts[i].Steps;
      if (steps >= FewestExpensiveSteps && steps <= MostExpensiveSteps) expensive.push_back(i);
    }
    if (expensive.empty()) continue;
    const size_t i = expensive[random() % expensive.size()];
    const double V = fast.Samples[i].V;
    const double before = i == 0 ? ToDouble(-Extended(cell.Jph) * cell.S) : fast.Samples[i - 1].I;
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << "sample " << i + 1 << " S=" << cell.S
                                    << " Jph=" << cell.Jph << " Rs=" << cell.Rs << " Rsh=" << cell.Rsh
                                    << " n=" << cell.n << " T=" << cell.T << " Jo=" << cell.Jo);
    int literalReports = 0;
    const MathErrorReport outer =
        InstallMathErrorReport([&](std::string_view, std::string_view) { ++literalReports; });
    const SearchOutcome literal = SearchCurrentLiteral(cell, V, before, MaxSweepEvaluations);
    int fastReports = 0;
    InstallMathErrorReport([&](std::string_view, std::string_view) { ++fastReports; });
    const SearchOutcome alone = FastCurrentSearch(cell).Search(V, before);
    InstallMathErrorReport(outer);
    EXPECT_EQ(Bits(literal.I), Bits(fast.Samples[i].I)) << literal.I << " vs " << fast.Samples[i].I;
    EXPECT_EQ(literal.Count.Steps, fast.Counts[i].Steps);
    EXPECT_EQ(Bits(literal.I), Bits(alone.I)) << literal.I << " vs " << alone.I;
    EXPECT_EQ(literal.Count.Steps, alone.Count.Steps);
    EXPECT_EQ(literalReports, fastReports);
    if (testing::Test::HasFailure()) return;
    ++compared;
  }
}

}  // namespace
}  // namespace ivcurve
