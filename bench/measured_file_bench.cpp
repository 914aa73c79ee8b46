// Reading a measured curve file of 100,000 rows, as a curve tracer's long
// export: the whole road (header, metadata, numbers, the scans and the sign)
// beside the delimited-text reader alone, which it runs on, as the yardstick.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "io/csv.h"
#include "run/measured_curve.h"

namespace ivcurve {
namespace {

constexpr int Rows = 100000;
constexpr double FirstVoltage = -0.1;  // V
constexpr double LastVoltage = 0.9;    // V

// A file as a source-meter's LabVIEW export writes it: a few lines of
// metadata, then V and I with 10 significant digits, the current generated.
std::string LongExport() {
  std::string text = "Sample: A3\nArea (cm2),0.5\nIrradiance,1000\n\nVoltage (V),Current (A)\n";
  char row[64];
  for (int k = 0; k < Rows; ++k) {
    const double V = FirstVoltage + (LastVoltage - FirstVoltage) * k / (Rows - 1);
    const double I = 0.005 - 1e-12 * std::expm1(V / 0.0388);
    std::snprintf(row, sizeof row, "%.10g,%.10g\n", V, I);
    text += row;
  }
  return text;
}

void ReadMeasuredCurveFile(benchmark::State& state) {
  const std::string text = LongExport();
  for (auto _ : state) {
    std::stringbuf buffer(text);
    const MeasuredCurves curves = ReadMeasuredCurves(buffer);
    benchmark::DoNotOptimize(curves.Curves.front().Points.data());
  }
  state.SetItemsProcessed(state.iterations() * Rows);
}

void DelimitedTextRecordsAlone(benchmark::State& state) {
  const std::string text = LongExport();
  for (auto _ : state) {
    std::stringbuf buffer(text);
    CsvReader reader(buffer);
    std::size_t fields = 0;
    while (std::optional<CsvRecord> record = reader.Next()) fields += record->Fields.size();
    benchmark::DoNotOptimize(fields);
  }
  state.SetItemsProcessed(state.iterations() * Rows);
}

BENCHMARK(ReadMeasuredCurveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(DelimitedTextRecordsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ivcurve

BENCHMARK_MAIN();
