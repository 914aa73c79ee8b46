#pragma once

// The fast current search. Search(V, previousI) gives the outcome of the
// unbounded upward scan at V from previousI (SearchCurrentLiteral without its
// budget), bit for bit: the current it stops at, its number of steps, the
// fault-table error it raises, the ESearchDiverged it raises where a step no
// longer raises the current, and its math-error reports, one per step whose
// exponential overflows. It evaluates a few steps, and every step it skips
// lies in a block proven to go on (SampleScan::BlockGoesOn, whose argument
// rests on monotone rounding, on the accuracy of the extended exponential that
// exp_accuracy_test checks and on the trial currents that trial_currents_test
// checks against literal stepping); the step it returns or faults at is the
// first one that ends the scan, evaluated as the scan evaluates it.
//
// The budget. The search counts its evaluations and the steps whose
// exponential overflows against evaluationBudget, the budget of the sweep.
// Where they would use it up, as for every scan whose model stays +infinity
// step after step until the current no longer rises, it raises ESearchDiverged
// at that voltage, having made at most one report where the scan would make
// one per overflowing step. Steps proven without evaluation do not count:
// where the literal scan would run out of its budget over them, the fast
// search still gives the unbounded scan's outcome.

#include <cstdint>

#include "core/cell_model.h"
#include "core/search/literal_scan.h"
#include "core/search/sample_scan.h"

namespace ivcurve {

// One sweep's fast search; it carries what the samples before tell about the
// next one.
class FastCurrentSearch {
 public:
  explicit FastCurrentSearch(const CellParameters& params, std::int64_t evaluationBudget = MaxSweepEvaluations);

  SearchOutcome Search(double V, double previousI);

 private:
  // The step where the scan is expected to stop, from the samples before.
  std::int64_t PredictedStop();
  // Where the margin crossed zero in a scan that ended at end; before is the
  // last step evaluated below it, k = 0 where none was.
  void Remember(const ScanStep& before, const ScanStep& end);
  // How the scan ends at step last, every step before it going on: the
  // reports of the overflowing steps before, then last as the scan evaluates
  // it. stuck: last is the step after which a step no longer raises the current.
  SearchOutcome EndAt(const ScanStep& last, bool stuck);

  CellParameters params_;
  std::int64_t budget_;
  SampleScan scan_;

  // The previous samples' fixed points (where the margin crosses zero), newest
  // first, and the margin's change per step where it was last measured.
  static constexpr int RememberedFixedPoints = 3;
  long double fixedPoints_[RememberedFixedPoints] = {};
  int knownFixedPoints_ = 0;
  long double marginPerStep_ = 0;
  std::int64_t ended_ = 0;  // the step the last scan ended at, 0 where it did not end
};

}  // namespace ivcurve
