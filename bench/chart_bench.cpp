// The chart with a hundred overlaid runs: adding one more run's points, one
// drawing of all of them, and the heap they hold.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <malloc.h>
#include <vector>

#include "chart/chart.h"
#include "tests/chart/literal_point_series.h"
#include "chart/point_series.h"

namespace {

// A run like the default one: 1100 voltages from -0.2 V in 1 mV steps, summed
// as the sweep sums them, and a diode-like current.
constexpr int kRunSamples = 1100;
constexpr double kFirstVoltage = -0.2;          // V
constexpr double kVoltageStep = 0.001;          // V
constexpr double kPhotocurrent = 0.005;         // A
constexpr double kSaturationCurrent = 3.3e-18;  // A
constexpr double kThermalVoltage = 0.0257;      // V
constexpr int kOverlaidRuns = 100;
// Setting up a hundred runs takes far longer than the measured run: keep the
// repetitions few.
constexpr int kHundredRunsIterations = 30;
// Each iteration adds a hundred runs; the heap they hold is the same each time.
constexpr int kHeldIterations = 3;
constexpr double kBytesPerMegabyte = 1e6;
// Figures near those of the run above (Pmax W, Isc A, Voc V, FF, efficiency %,
// Roc and Rsc Ohm), for the marks and notes to draw.
constexpr ivcurve::FiguresOfMerit kRunFigures{3.8e-3, 5e-3, 0.9, 0.84, 19, -6, 5e4};
constexpr int kChartWidth = 409;
constexpr int kChartHeight = 401;

struct Point {
  double X;
  double Y;
};

// Run number k draws a curve of its own when distinct, or the default curve.
std::vector<Point> Run(int k, bool distinct) {
  const double photocurrent = kPhotocurrent * (distinct ? 1 + 0.01 * k : 1);
  std::vector<Point> run;
  double v = kFirstVoltage;
  for (int i = 0; i < kRunSamples; ++i, v += kVoltageStep) {
    run.push_back({v, -photocurrent + kSaturationCurrent * std::expm1(v / kThermalVoltage)});
  }
  return run;
}

template <typename Series>
void AddRun(Series& series, const std::vector<Point>& run) {
  for (const Point& p : run) series.AddXY(p.X, p.Y);
}

void BM_AddRunToEmptySeries(benchmark::State& state) {
  const std::vector<Point> run = Run(0, false);
  for (auto _ : state) {
    ivcurve::TPointSeries series;
    AddRun(series, run);
    benchmark::DoNotOptimize(series.Count());
  }
  state.SetItemsProcessed(state.iterations() * kRunSamples);
}
BENCHMARK(BM_AddRunToEmptySeries)->Unit(benchmark::kMicrosecond);

// The hundred runs, added as a user would have added them (a copy would hold
// its storage differently).
void FillHundredRuns(ivcurve::TPointSeries& series, const std::vector<Point>& run) {
  for (int k = 0; k < kOverlaidRuns; ++k) AddRun(series, run);
}

// The literal lists end up the same however they were filled: fill them in
// their final order, which spares the quadratic cost of adding them.
void FillHundredRuns(ivcurve::LiteralPointSeries& series, const std::vector<Point>& run) {
  for (const Point& p : run) {
    for (int k = 0; k < kOverlaidRuns; ++k) series.AddXY(p.X, p.Y);
  }
}

// Each point of the new run lands right after its twin, in the middle of the
// stored points: the series against the literal lists.
template <typename Series>
void AddRunOntoHundredRuns(benchmark::State& state) {
  const std::vector<Point> run = Run(0, false);
  for (auto _ : state) {
    state.PauseTiming();
    Series series;
    FillHundredRuns(series, run);
    state.ResumeTiming();
    AddRun(series, run);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRunSamples);
}
BENCHMARK(AddRunOntoHundredRuns<ivcurve::TPointSeries>)
    ->Name("BM_AddRunOntoHundredRuns/Series")
    ->Iterations(kHundredRunsIterations)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(AddRunOntoHundredRuns<ivcurve::LiteralPointSeries>)
    ->Name("BM_AddRunOntoHundredRuns/LiteralLists")
    ->Iterations(kHundredRunsIterations)
    ->Unit(benchmark::kMicrosecond);

// One drawing of 110,000 points into an image of the chart's size: the same
// curve a hundred times (arg 0) or a hundred different curves (arg 1).
void BM_DrawHundredRuns(benchmark::State& state) {
  const bool distinct = state.range(0) != 0;
  ivcurve::TChart chart;
  chart.resize(kChartWidth, kChartHeight);
  for (int k = 0; k < kOverlaidRuns; ++k) AddRun(chart.Series(0), Run(k, distinct));
  QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    chart.Draw(painter);
  }
  state.SetItemsProcessed(state.iterations() * chart.Series(0).Count());
}
BENCHMARK(BM_DrawHundredRuns)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A hundred runs of the default sweep, begun and fed point by point as the
// window does.
void FillHundredLoggedRuns(ivcurve::TChart& chart) {
  const std::vector<Point> run = Run(0, false);
  const ivcurve::CellParameters cell{0.5, 10e-3, 10, 50e3, 1.5, 300, 10e-13};
  for (int k = 0; k < kOverlaidRuns; ++k) {
    chart.BeginRun(cell);
    for (const Point& p : run) chart.AddRunPoint({p.X, p.Y});
  }
}

// One drawing of a hundred runs that went through the run log, with every
// view that reads the runs' points on: colours, power curves, marks, exact
// curve, grid-lag note.
void BM_DrawHundredLoggedRuns(benchmark::State& state) {
  ivcurve::TChart chart;
  chart.resize(kChartWidth, kChartHeight);
  FillHundredLoggedRuns(chart);
  chart.CompleteRun(kRunFigures);
  ivcurve::ChartOptions every;
  every.ColourEachRun = every.PowerCurve = every.MarkFigures = every.ExactCurve = every.GridLagNote = true;
  chart.SetOptions(every);
  QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    chart.Draw(painter);
  }
  state.SetItemsProcessed(state.iterations() * chart.Series(0).Count());
}
BENCHMARK(BM_DrawHundredLoggedRuns)->Unit(benchmark::kMillisecond);

// The heap a chart holds after a hundred logged runs: in all and per run point (the runs'
// exact curves included, the same in any way of storing the points).
void BM_HeldForHundredRuns(benchmark::State& state) {
  double held = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    {
      ivcurve::TChart chart;
      FillHundredLoggedRuns(chart);
      held = static_cast<double>(mallinfo2().uordblks - before);
      benchmark::DoNotOptimize(chart.Series(0).Count());
    }
  }
  state.counters["held_MB"] = held / kBytesPerMegabyte;
  state.counters["bytes_per_point"] = held / (kOverlaidRuns * kRunSamples);
}
BENCHMARK(BM_HeldForHundredRuns)->Iterations(kHeldIterations)->Unit(benchmark::kMillisecond);

// A move of an Explore slider: the cell's exact curve traced across the
// voltage axis and the chart drawn with it over one default run (arg 1), beside
// the drawing alone (arg 0). The window redraws within a frame of 16 ms.
void BM_ExploreSliderMove(benchmark::State& state) {
  const bool trace = state.range(0) != 0;
  ivcurve::TChart chart;
  chart.resize(kChartWidth, kChartHeight);
  ivcurve::CellParameters cell{0.5, 10e-3, 10, 50e3, 1.5, 300, 10e-13};
  chart.BeginRun(cell);
  QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
  int step = 0;
  for (auto _ : state) {
    if (trace) {
      cell.Rs = 1 + (step++ % 100);
      chart.ShowPreviewCurve(cell);
    }
    QPainter painter(&image);
    chart.Draw(painter);
  }
}
BENCHMARK(BM_ExploreSliderMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The drawing needs the application object, not a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
