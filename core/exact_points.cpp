#include "core/exact_points.h"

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

}  // namespace ivcurve::exact
