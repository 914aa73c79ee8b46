// A batch run in memory, as ivcurve-cli --batch runs it: 2000 random plausible
// cells (the ranges of bench/plausible_cells.py) through the exact figures on
// one and on two threads, and the same number of rows that fail at once,
// which shows what reading, handing over and writing a row costs beside its
// run. The counter "rows" is the batch's rows per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "batch/batch.h"

namespace ivcurve {
namespace {

constexpr int BatchRows = 2000;
constexpr unsigned Seed = 16;

std::string PlausibleCells() {
  std::mt19937_64 random(Seed);
  const auto uniform = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  std::ostringstream text;
  text.precision(6);
  text << "S,Jph,Rs,Rsh,n,T,Jo\n";
  for (int row = 0; row < BatchRows; ++row) {
    text << uniform(0.1, 100) << ',' << uniform(1e-3, 0.05) << ',' << uniform(0, 20) << ','
         << std::pow(10.0, uniform(1, 6)) << ',' << uniform(1, 2) << ',' << uniform(250, 350) << ','
         << std::pow(10.0, uniform(-15, -8)) << '\n';
  }
  return text.str();
}

std::string FailingRows() {
  std::string text = "S,Jph,Rs,Rsh,n,T,Jo\n";
  for (int row = 0; row < BatchRows; ++row) text += "x,0.01,10,50e3,1.5,300,1e-12\n";
  return text;
}

void ExactBatch(benchmark::State& state, const std::string& batch, int jobs) {
  BatchSettings settings{DefaultInputTexts, '.', SearchMethod::Fast};
  settings.Method = CurveMethod::Exact;
  settings.Jobs = jobs;
  std::ostringstream terminal;
  for (auto _ : state) {
    std::stringbuf input(batch);
    std::ostringstream out;
    ProgressLine progress(terminal, false);
    RunBatch(input, "bench", settings, out, progress);
    benchmark::DoNotOptimize(out.str().size());
  }
  state.counters["rows"] = benchmark::Counter(static_cast<double>(BatchRows) * state.iterations(),
                                              benchmark::Counter::kIsRate);
}

const std::string Cells = PlausibleCells();
const std::string Failing = FailingRows();

BENCHMARK_CAPTURE(ExactBatch, PlausibleCells_1Job, Cells, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ExactBatch, PlausibleCells_2Jobs, Cells, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ExactBatch, FailingRows_1Job, Failing, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ExactBatch, FailingRows_2Jobs, Failing, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ivcurve
