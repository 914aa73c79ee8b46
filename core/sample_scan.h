#pragma once

// One sample's upward scan as the fast search sees it: the scan's trial
// currents and the model evaluated at any step of them, without taking the
// steps in between.

#include <cstdint>

#include "core/cell_model.h"
#include "core/trial_currents.h"

namespace ivcurve {

// What the scan does at step k.
struct ScanProbe {
  std::int64_t k;
  bool goesOn;         // ModelCurrent - SearchTolerance > I_k
  long double margin;  // ModelCurrent - SearchTolerance - I_k
};

class SampleScan {
 public:
  // start: the previous sample's current, the scan's step 0.
  SampleScan(const CellParameters& params, double V, double start);

  const CellParameters& Params() const { return params_; }
  double V() const { return V_; }

  // Evaluates the model at step k, as the scan would; counted in evaluations.
  ScanProbe Evaluate(std::int64_t k);

  // The exponent of the model at step k, without evaluating the model.
  double Exponent(std::int64_t k);

  TrialCurrents trials;
  std::int64_t evaluations = 0;

 private:
  const CellParameters& params_;
  double V_;
};

}  // namespace ivcurve
