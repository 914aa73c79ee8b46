// The fit of a measured curve: 100 points of the window's default cell, exact
// and with tracer noise (0.1 % of Isc), the noisy curves of all 24 plausible
// test cells in turn, and the 26 points of the RTC France cell; then fits of
// two diodes: 100 noisy points of a silicon cell with a second diode (n2 = 2),
// and RTC France.

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fit/fit_cell.h"
#include "run/measured_curve.h"
#include "tests/fit/synthetic_curves.h"

namespace ivcurve {
namespace {

constexpr int CurvePoints = 100;
constexpr unsigned NoiseSeed = 20261215;
constexpr int Repetitions = 5;

void FitCurve(benchmark::State& state, const std::vector<SweepSample>& points, double S, double T, int diodes = 1) {
  for (auto _ : state) {
    const FitResult fit = FitCell(points, S, T, {}, Weights::Absolute, diodes);
    benchmark::DoNotOptimize(fit.Rmse);
  }
}

void ExactDefaultCell(benchmark::State& state) {
  const CellParameters& cell = testing::PlausibleCells[0];
  FitCurve(state, testing::ExactCurveToVoc(cell, CurvePoints), cell.S, cell.T);
}

void NoisyDefaultCell(benchmark::State& state) {
  const CellParameters& cell = testing::PlausibleCells[0];
  testing::GaussianNoise noise(NoiseSeed);
  FitCurve(state, testing::NoisyCurveToVoc(cell, CurvePoints, noise), cell.S, cell.T);
}

// One fit per iteration, cycling through the cells: the mean over all of them.
void NoisyPlausibleCells(benchmark::State& state) {
  testing::GaussianNoise noise(NoiseSeed);
  std::vector<std::vector<SweepSample>> curves;
  for (const CellParameters& cell : testing::PlausibleCells) {
    curves.push_back(testing::NoisyCurveToVoc(cell, CurvePoints, noise));
  }
  std::size_t next = 0;
  for (auto _ : state) {
    const CellParameters& cell = testing::PlausibleCells[next];
    const FitResult fit = FitCell(curves[next], cell.S, cell.T);
    benchmark::DoNotOptimize(fit.Rmse);
    next = (next + 1) % curves.size();
  }
}

std::vector<SweepSample> RtcFrancePoints() {
  std::ifstream file(IVCURVE_FIT_DATA_DIR "/rtc_france.csv", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return ReadMeasuredCurve(text.str(), {{}, CurrentConvention::Generated}).Points;
}

void RtcFrance(benchmark::State& state) { FitCurve(state, RtcFrancePoints(), 25.52, 306.15); }

void TwoDiodeNoisyCell(benchmark::State& state) {
  CellParameters cell{1, 30e-3, 1.0, 3000, 1.0, 300, 1e-12};
  cell.Jo2 = 1e-8;
  cell.n2 = 2;
  testing::GaussianNoise noise(NoiseSeed);
  FitCurve(state, testing::NoisyCurveToVoc(cell, CurvePoints, noise), cell.S, cell.T, 2);
}

void TwoDiodeRtcFrance(benchmark::State& state) { FitCurve(state, RtcFrancePoints(), 25.52, 306.15, 2); }

BENCHMARK(ExactDefaultCell)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions)->ReportAggregatesOnly();
BENCHMARK(NoisyDefaultCell)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions)->ReportAggregatesOnly();
BENCHMARK(NoisyPlausibleCells)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions)->ReportAggregatesOnly();
BENCHMARK(RtcFrance)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions)->ReportAggregatesOnly();
BENCHMARK(TwoDiodeNoisyCell)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions)->ReportAggregatesOnly();
BENCHMARK(TwoDiodeRtcFrance)->Unit(benchmark::kMillisecond)->Repetitions(Repetitions)->ReportAggregatesOnly();

}  // namespace
}  // namespace ivcurve

BENCHMARK_MAIN();
