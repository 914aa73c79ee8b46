// Arrays under partial shade: the exact figures of a 96-cell module with one
// cell at a quarter sun, and of PVMismatch's default system (10 strings of 10
// such modules, cells 0-23, 24-71 and 72-95 in three substrings, the general
// cell with two diodes and breakdown) in full light at 0.75 sun and with 30
// cells of one module at a quarter sun. Each iteration builds the solver from
// the table, as a new shading scenario would, and finds every maximum.
// bench/array_pvmismatch_bench.py times PVMismatch beside these. The module
// is also timed with single-diode cells. Beside them, the shaded cell's
// junction voltage along a string's current through reverse bias: by the
// bracketed search from 0, from its own start, and from the last solution as
// the array solves it.

#include <benchmark/benchmark.h>

#include <optional>

#include "array/array_figures.h"
#include "core/exact_general.h"
#include "core/exact_junction_voltage.h"

namespace ivcurve::array {
namespace {

constexpr double FullSun = 6.308288221689036;     // A/cm^2 on 1 cm^2
constexpr double ThreeQuarterSun = 4.731216127069354;
constexpr double QuarterSun = 1.5770720194929704;
constexpr int CellsPerModule = 96;
constexpr int SubstringEnds[] = {24, 72, 96};  // each substring's last cell + 1

CellParameters PvmismatchCell(double jph) {
  CellParameters cell{1, jph, 0.004267236774264931, 10.01226369025448, 1, 298.15, 2.28618816125344e-11};
  cell.Jo2 = 1.117455042372326e-06;
  cell.n2 = 2;
  cell.abr = 1.036748445065697e-4;
  cell.Vbr = -5.527260068445654;
  cell.mbr = 3.284628553041425;
  return cell;
}

// strings x modules modules, light jph but the first `shaded` cells of module
// shadedModule of string shadedString at a quarter sun.
ArrayTable System(int strings, int modules, double jph, int shadedString, int shadedModule, int shaded) {
  ArrayTable table;
  for (int s = 0; s < strings; ++s) {
    for (int m = 0; m < modules; ++m) {
      for (int c = 0; c < CellsPerModule; ++c) {
        int k = 0;
        while (c >= SubstringEnds[k]) ++k;
        const bool dim = s == shadedString && m == shadedModule && c < shaded;
        table.Cells.push_back({s, m, k, PvmismatchCell(dim ? QuarterSun : jph)});
        table.RowNames.push_back("row " + std::to_string(table.RowNames.size()));
      }
    }
  }
  return table;
}

void Solve(benchmark::State& state, const ArrayTable& table) {
  double pmax = 0;
  for (auto _ : state) {
    const ArraySolver solver(table, Bypass{});
    pmax = solver.Figures().Pmax;
    benchmark::DoNotOptimize(pmax);
  }
  state.counters["Pmax_W"] = pmax;
}

void ModuleWithOneShadedCell(benchmark::State& state) { Solve(state, System(1, 1, FullSun, 0, 0, 1)); }
BENCHMARK(ModuleWithOneShadedCell)->Unit(benchmark::kMicrosecond);

// The same module of single-diode cells (no second diode, no breakdown).
void SingleDiodeModuleWithOneShadedCell(benchmark::State& state) {
  ArrayTable table = System(1, 1, FullSun, 0, 0, 1);
  for (ArrayCell& cell : table.Cells) cell.Cell.Jo2 = cell.Cell.abr = 0;
  Solve(state, table);
}
BENCHMARK(SingleDiodeModuleWithOneShadedCell)->Unit(benchmark::kMicrosecond);

void DefaultSystemThreeQuarterSun(benchmark::State& state) { Solve(state, System(10, 10, ThreeQuarterSun, -1, -1, 0)); }
BENCHMARK(DefaultSystemThreeQuarterSun)->Unit(benchmark::kMillisecond);

void DefaultSystemShadedModule(benchmark::State& state) { Solve(state, System(10, 10, FullSun, 1, 3, 30)); }
BENCHMARK(DefaultSystemShadedModule)->Unit(benchmark::kMillisecond);

// The shaded cell's currents in a string near its maximum: reverse bias
// toward breakdown.
constexpr double SweepFrom = -5.0;  // A
constexpr double SweepTo = -6.3;    // A
constexpr int SweepSteps = 64;

template <typename Solve>
void SolveShadedCellSweep(benchmark::State& state, const Solve& solve) {
  const exact::Cell cell = exact::ValidatedCell(PvmismatchCell(QuarterSun));
  exact::Real d = 0;
  for (auto _ : state) {
    std::optional<exact::Real> last;
    for (int i = 0; i <= SweepSteps; ++i) {
      d = solve(cell, SweepFrom + (SweepTo - SweepFrom) * i / SweepSteps, last);
      last = d;
    }
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(state.iterations() * (SweepSteps + 1));
}

void ShadedCellBracketedFrom0(benchmark::State& state) {
  SolveShadedCellSweep(state, [](const exact::Cell& c, double I, std::optional<exact::Real>) {
    return exact::GeneralJunctionVoltage(c, I);
  });
}
BENCHMARK(ShadedCellBracketedFrom0)->Unit(benchmark::kMicrosecond);

void ShadedCellFromItsStart(benchmark::State& state) {
  SolveShadedCellSweep(state, [](const exact::Cell& c, double I, std::optional<exact::Real>) {
    return exact::GeneralJunctionVoltageNear(c, I);
  });
}
BENCHMARK(ShadedCellFromItsStart)->Unit(benchmark::kMicrosecond);

void ShadedCellFromTheLastSolution(benchmark::State& state) {
  SolveShadedCellSweep(state, [](const exact::Cell& c, double I, std::optional<exact::Real> last) {
    return exact::GeneralJunctionVoltageNear(c, I, last);
  });
}
BENCHMARK(ShadedCellFromTheLastSolution)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ivcurve::array

BENCHMARK_MAIN();
