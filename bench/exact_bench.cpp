// The exact solver: the figures of a fixed set of random plausible cells, as
// the mean over the set ("per_cell", median over repetitions) and as the median
// cell (each cell timed on its own), for the single-diode cells and for the
// same cells with a second diode and reverse breakdown (the general cell's
// fast path, and its bracketed path alone beside it); the curve of the
// default cell at the sweep's 1100 voltages, by the tracing call, by one call
// per voltage, and by the bracketed solver it replaced, and that of the
// default general cell traced and by the bracketed current at each voltage;
// and the voltages at the currents of the default cell's curve, by the
// tracing call, by one call per current and by the bracketed junction
// voltage alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#include "core/exact_curve.h"
#include "core/exact_general.h"
#include "core/exact_root.h"
#include "core/sweep.h"
#include "exact_curve_reference.h"
#include "plausible_cells.h"

namespace ivcurve {
namespace {

constexpr CellParameters DefaultCell{0.5, 10e-3, 10, 50e3, 1.5, 300, 10e-13};
constexpr int CellCount = 1000;
constexpr int Repetitions = 5;
// Each timed iteration of the median cell runs the whole set; the manual time
// it reports is one cell's, so Google Benchmark's own stopping rule would run
// the set thousands of times.
constexpr int MedianCellIterations = 20;

// The single-diode cells.
std::vector<CellParameters> SingleDiodeCells() { return PlausibleCells(CellCount); }

// The same cells with a second diode of ideality 2, a thousand times the
// first's saturation current, and reverse breakdown on.
std::vector<CellParameters> GeneralCells() {
  constexpr double SecondDiodeFactor = 1e3;
  constexpr double BreakdownFactor = 0.1;
  std::vector<CellParameters> cells = PlausibleCells(CellCount);
  for (CellParameters& cell : cells) {
    cell.Jo2 = SecondDiodeFactor * cell.Jo;
    cell.abr = BreakdownFactor;
  }
  return cells;
}

// The general cell's figures by the bracketed path alone, as they were
// computed before the fast path.
ExactFigures BracketedFigures(const CellParameters& cell) {
  return exact::BracketedGeneralFigures(exact::ValidatedCell(cell), static_cast<exact::Real>(cell.S) * cell.Ns,
                                        DefaultIrradiance);
}

template <std::vector<CellParameters> (*Cells)(), ExactFigures (*FiguresOf)(const CellParameters&) = ComputeExactFigures>
void Figures(benchmark::State& state) {
  const std::vector<CellParameters> cells = Cells();
  for (auto _ : state) {
    for (const CellParameters& cell : cells) benchmark::DoNotOptimize(FiguresOf(cell));
  }
  state.SetItemsProcessed(state.iterations() * CellCount);
  state.counters["per_cell"] = benchmark::Counter(static_cast<double>(state.iterations() * CellCount),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The time of the median cell of the set: a cell's figures take a few
// microseconds, long beside the clock's own cost of a few tens of nanoseconds.
template <std::vector<CellParameters> (*Cells)()>
void MedianCellFigures(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::vector<CellParameters> cells = Cells();
  std::vector<double> seconds(cells.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const Clock::time_point start = Clock::now();
      benchmark::DoNotOptimize(ComputeExactFigures(cells[i]));
      seconds[i] = std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    state.SetIterationTime(seconds[seconds.size() / 2]);
  }
}

// The default cell, and the same with a second diode and breakdown.
constexpr CellParameters DefaultGeneralCell{0.5, 10e-3, 10, 50e3, 1.5, 300, 10e-13, 1, 1e-8, 2, 0,
                                            std::numeric_limits<double>::infinity(), 0.1};

template <const CellParameters& Cell>
void TracedCurve(benchmark::State& state) {
  const std::vector<double> voltages = SweepVoltages();
  for (auto _ : state) benchmark::DoNotOptimize(ExactCurrents(Cell, voltages).data());
}

template <double (*Current)(const CellParameters&, double), const CellParameters& Cell = DefaultCell>
void CurveByVoltage(benchmark::State& state) {
  const std::vector<double> voltages = SweepVoltages();
  for (auto _ : state) {
    for (const double V : voltages) benchmark::DoNotOptimize(Current(Cell, V));
  }
}

// The general cell's current by the bracketed path alone.
double BracketedGeneralCurrent(const CellParameters& cell, double V) {
  return exact::Narrowed(exact::GeneralCurrent(exact::ValidatedCell(cell), V));
}

const std::vector<double>& CurveCurrents() {
  static const std::vector<double> currents = ExactCurrents(DefaultCell, SweepVoltages());
  return currents;
}

void TracedVoltages(benchmark::State& state) {
  const std::vector<double>& currents = CurveCurrents();
  for (auto _ : state) {
    TraceExactVoltages(DefaultCell, currents, [](double, double V) { benchmark::DoNotOptimize(V); });
  }
}

double BracketedVoltage(const CellParameters& params, double I) {
  const exact::Cell c = exact::ValidatedCell(params);
  return exact::Narrowed(exact::JunctionVoltage(c, I) + I * c.Rs);
}

template <double (*Voltage)(const CellParameters&, double)>
void VoltagesByCurrent(benchmark::State& state) {
  const std::vector<double>& currents = CurveCurrents();
  for (auto _ : state) {
    for (const double I : currents) benchmark::DoNotOptimize(Voltage(DefaultCell, I));
  }
}

BENCHMARK(Figures<SingleDiodeCells>)->Name("Figures/Fast")->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions)->ReportAggregatesOnly();
BENCHMARK(Figures<GeneralCells>)->Name("Figures/General")->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions)->ReportAggregatesOnly();
BENCHMARK(Figures<GeneralCells, BracketedFigures>)->Name("Figures/GeneralBracketed")->Unit(benchmark::kMillisecond)
    ->Repetitions(Repetitions)->ReportAggregatesOnly();
BENCHMARK(MedianCellFigures<SingleDiodeCells>)->Name("FiguresMedianCell/Fast")
    ->UseManualTime()->Iterations(MedianCellIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(MedianCellFigures<GeneralCells>)->Name("FiguresMedianCell/General")
    ->UseManualTime()->Iterations(MedianCellIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(CurveByVoltage<bracketed::ExactCurrent>)->Name("Curve1100/Bracketed")->Unit(benchmark::kMicrosecond);
BENCHMARK(CurveByVoltage<ExactCurrent>)->Name("Curve1100/FastEachVoltage")->Unit(benchmark::kMicrosecond);
BENCHMARK(TracedCurve<DefaultCell>)->Name("Curve1100/FastTraced")->Unit(benchmark::kMicrosecond);
BENCHMARK(TracedCurve<DefaultGeneralCell>)->Name("Curve1100/GeneralTraced")->Unit(benchmark::kMicrosecond);
BENCHMARK(CurveByVoltage<BracketedGeneralCurrent, DefaultGeneralCell>)->Name("Curve1100/GeneralBracketed")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(VoltagesByCurrent<BracketedVoltage>)->Name("Voltages1100/Bracketed")->Unit(benchmark::kMicrosecond);
BENCHMARK(VoltagesByCurrent<ExactVoltage>)->Name("Voltages1100/FastEachCurrent")->Unit(benchmark::kMicrosecond);
BENCHMARK(TracedVoltages)->Name("Voltages1100/FastTraced")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ivcurve
