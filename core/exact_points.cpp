#include "core/exact_points.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/exact_root.h"
#include "core/exact_points_kernel.h"
#include "core/scalar_lanes.h"

namespace ivcurve::exact {

namespace points {
// The instance on four lanes of AVX2 with fused multiply-add
// (exact_points_avx2.cpp), built for processors that have it.
void CertifyCurrentsOnVectors(const FastCell* const* cells, const double* voltages, std::size_t count,
                              CertifiedPoint* out);
void CertifyVoltagesOnVectors(const FastCell* const* cells, const double* currents, std::size_t count,
                              CertifiedPoint* out);
}  // namespace points

namespace {

// Both instances compute every lane with the same operations in the same
// order (the files are built without contracting products and sums), so they
// agree bit for bit, and the choice is only one of speed.
bool VectorLanes() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return has;
}

// Points a trace certifies at a time: enough to fill the lanes many times
// over, few enough that they stay in the cache.
constexpr std::size_t TraceBlock = 256;

}  // namespace

void CertifyCurrentsOneByOne(const FastCell* const* cells, const double* voltages, std::size_t count,
                             CertifiedPoint* out) {
  points::SolveLanes<ScalarLanes>(cells, voltages, count, out,
                                  [](const auto& c, auto V) { return points::CurrentLanes<ScalarLanes>(c, V); });
}

void CertifyVoltagesOneByOne(const FastCell* const* cells, const double* currents, std::size_t count,
                             CertifiedPoint* out) {
  points::SolveLanes<ScalarLanes>(cells, currents, count, out,
                                  [](const auto& c, auto I) { return points::VoltageLanes<ScalarLanes>(c, I); });
}

void CertifyCurrents(const FastCell* const* cells, const double* voltages, std::size_t count, CertifiedPoint* out) {
  if (VectorLanes()) return points::CertifyCurrentsOnVectors(cells, voltages, count, out);
  CertifyCurrentsOneByOne(cells, voltages, count, out);
}

void CertifyVoltages(const FastCell* const* cells, const double* currents, std::size_t count, CertifiedPoint* out) {
  if (VectorLanes()) return points::CertifyVoltagesOnVectors(cells, currents, count, out);
  CertifyVoltagesOneByOne(cells, currents, count, out);
}

void TraceCertified(const FastCell& f, const std::vector<double>& arguments, const char* name, Certifier certify,
                    const std::function<double(double)>& uncertified,
                    const std::function<void(double, double)>& sink) {
  const bool served = f.Pairs.Served != 0;
  const FastCell* cells[TraceBlock];
  std::fill(std::begin(cells), std::end(cells), &f);
  CertifiedPoint points[TraceBlock];
  for (std::size_t first = 0; first < arguments.size(); first += TraceBlock) {
    const std::size_t count = std::min(TraceBlock, arguments.size() - first);
    const double* block = arguments.data() + first;
    const std::size_t finite = static_cast<std::size_t>(
        std::find_if(block, block + count, [](double x) { return !std::isfinite(x); }) - block);
    if (served) certify(cells, block, finite, points);
    for (std::size_t i = 0; i < finite; ++i) {
      sink(block[i], served && points[i].Certain ? points[i].Rounded : uncertified(block[i]));
    }
    if (finite < count) Require(false, name, block[finite]);
  }
}

}  // namespace ivcurve::exact
