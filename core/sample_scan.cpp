#include "core/sample_scan.h"

#include "core/sweep.h"

namespace ivcurve {

SampleScan::SampleScan(const CellParameters& params, double V, double start)
    : trials(start), params_(params), V_(V) {}

ScanProbe SampleScan::Evaluate(std::int64_t k) {
  const double I = trials.At(k);
  const double model = ModelCurrent(params_, V_, I);
  ++evaluations;
  return {k, ScanGoesOn(model, I), static_cast<long double>(model) - SearchTolerance - I};
}

double SampleScan::Exponent(std::int64_t k) { return JunctionExponent(params_, V_, trials.At(k)); }

}  // namespace ivcurve
