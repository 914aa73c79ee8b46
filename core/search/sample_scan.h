#pragma once

// One sample's upward scan as the fast search sees it: the scan's trial
// currents, what the scan does at any one step, and the one proof that lets
// the search skip steps, that every step of a block a..b goes on (its argument
// is told with BlockGoesOn).

#include <cstdint>

#include "core/cell_model.h"
#include "core/search/trial_currents.h"

namespace ivcurve {

// The bound on the relative error of the library's extended exponential over
// the range of GuardedExp that the proof rests on; exp_accuracy_test checks it.
// The library is good to about one unit in 2^-64.
constexpr long double ExpRelativeError = 0x1p-58L;
// (1 - e) / (1 + e) >= 1 - 2e and (1 + e) / (1 - e) <= 1 + 3e; the e to spare
// in each factor covers the rounding of the product, at most 2^-64 relative.
constexpr long double LowExpFactor = 1 - 3 * ExpRelativeError;
constexpr long double HighExpFactor = 1 + 4 * ExpRelativeError;

// What the scan does at step k.
struct ScanStep {
  std::int64_t K = 0;
  bool GoesOn = true;      // the scan takes the next step; false where it stops or faults
  bool Faults = false;     // the evaluation raises a fault-table error
  bool Overflows = false;  // GuardedExp overflows: the scan reports before going on
  long double Margin = 0;  // ModelCurrent - SearchTolerance - I_k, where no fault
};

class SampleScan {
 public:
  // start: the previous sample's current, the scan's step 0.
  SampleScan(const CellParameters& params, double V, double start);

  // The scan of another sample at V, keeping what is allocated; the caller
  // restarts or renumbers its trial currents.
  void Restart(double V);

  double V() const { return V_; }

  // What the scan does at step k, without the report an overflow makes.
  ScanStep At(std::int64_t k);

  // Whether every step from a to b (1 <= a <= b, both reachable) goes on. A
  // one-step block is the literal step.
  bool BlockGoesOn(std::int64_t a, std::int64_t b);

  // How many of the steps first..last overflow the exponential, all of them
  // known to go on.
  std::int64_t OverflowingSteps(std::int64_t first, std::int64_t last);

  TrialCurrents Trials;
  std::int64_t Evaluations = 0;  // exponentials evaluated

 private:
  // The trial current, exponent and exponential of the model at step k; the
  // steps last asked for are kept, so a block's end that was probed costs
  // nothing more.
  struct KnownStep {
    std::int64_t K = -1;
    double I = 0;
    double X = 0;
    long double Exponential = 0;
    bool Evaluated = false;
  };
  KnownStep& Known(std::int64_t k);
  long double Exponential(std::int64_t k);
  // A lower bound on the library's exponential at every exponent from
  // the one at step k up: LowExpFactor times the exponential at k, or derived from a
  // kept step close by whose exponential is known.
  long double ExponentialFloor(std::int64_t k);
  // Whether the margin, with the diode term from exponential, is proven
  // positive for every current from Ia to Ib by its linear form.
  bool LinearMarginHolds(double Ia, double Ib, long double exponential) const;
  // Whether the exponent at trial current I is shown, without computing it,
  // to lie well below the overflow of GuardedExp and to come from arithmetic
  // that does not fault.
  bool ExponentSafe(double I) const;

  CellParameters params_;
  double V_;
  bool provable_;  // false where a parameter is not finite (but Rsh): no block of more than one step is proven
  long double saturation_;  // Jo * S as the model forms it
  // Twice |q / (n * Ns) / k / T|: what bounds the exponent's magnitude per volt
  // across the junction; not finite where the exponent's divisions fault.
  long double exponentPerVoltBound_;
  bool exponentRises_;  // the exponent does not fall as the trial current rises
  static constexpr int KeptSteps = 4;
  KnownStep known_[KeptSteps];
  int nextKept_ = 0;
};

}  // namespace ivcurve
