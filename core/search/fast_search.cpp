#include "core/search/fast_search.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/math_error_report.h"

namespace ivcurve {
namespace {

// Steps beyond the last probe that goes on which a probe may reach before a
// step that ends the scan is found, as a multiple of the current minimal advance.
constexpr std::int64_t LargestJumpFactor = std::int64_t{1} << 20;
// The minimal advance doubles with every probe that still goes on, up to this.
constexpr std::int64_t LargestAdvance = std::int64_t{1} << 40;
// Largest step index an estimate is allowed to name.
constexpr long double LargestStepEstimate = 0x1p62L;

// A step that goes on and a later one that ends the scan, every step between
// them proven to go on. Ends.K = 0: no step ends it up to GoesOn, after which a
// step no longer raises the current.
struct Bracket {
  ScanStep GoesOn;
  ScanStep Ends;
};

// The step to probe next, from a probe and the margin's change per step: the
// first step estimated to end the scan, whose exponential then proves the
// steps below it.
std::int64_t AimedStep(const ScanStep& probe, long double marginPerStep) {
  if (!(marginPerStep < 0)) marginPerStep = -SearchStep;
  const long double crossing =
      std::clamp(probe.K + probe.Margin / -marginPerStep, -LargestStepEstimate, LargestStepEstimate);
  // In double: converting an extended value to an integer switches the x87
  // rounding mode, which costs more than the rest of the estimate.
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(crossing)));
}

// A bracket around a step that ends the scan, below hi if that ends it (k > 0),
// by secant steps on the margin from step k, safeguarded by galloping until a
// step that ends is found and by bisection at every other probe once it is.
Bracket FindEnd(SampleScan& scan, std::int64_t k, long double marginPerStep, ScanStep hi) {
  ScanStep lo;  // step 0 is the start, where the scan always goes on
  bool bracketed = hi.K > 0;
  if (bracketed) k = std::clamp<std::int64_t>(k, 1, std::max<std::int64_t>(1, hi.K - 1));
  ScanStep measured;  // the last probe with a margin; k = 0 before there is one
  std::int64_t advance = 0;  // the least a probe goes beyond lo while no step that ends is known
  for (int sinceBracketed = 0;; ++sinceBracketed) {
    k = scan.Trials.Reach(k);
    if (!bracketed && k == lo.K) return {lo, hi};
    const ScanStep probe = scan.At(k);
    (probe.GoesOn ? lo : hi) = probe;
    if (!probe.GoesOn && !bracketed) {
      bracketed = true;
      sinceBracketed = 0;
    }
    // A probe that ends the scan is most often the first to: the steps below
    // it are proven with its exponential.
    if (bracketed && (hi.K == lo.K + 1 || (!probe.GoesOn && scan.BlockGoesOn(lo.K + 1, hi.K - 1)))) {
      return {lo, hi};
    }

    // Without a margin the probe tells nothing about where the scan ends.
    const bool hasMargin = !probe.Faults && std::isfinite(probe.Margin);
    if (hasMargin && measured.K > 0) {
      marginPerStep = (probe.Margin - measured.Margin) / static_cast<long double>(probe.K - measured.K);
    }
    if (hasMargin) measured = probe;
    if (bracketed) {
      k = hasMargin && sinceBracketed % 2 == 0 ? AimedStep(probe, marginPerStep) : lo.K + (hi.K - lo.K) / 2;
      k = std::clamp(k, lo.K + 1, hi.K - 1);
    } else {
      advance = advance == 0 ? 1 : std::min(2 * advance, LargestAdvance);
      k = hasMargin ? std::clamp(AimedStep(probe, marginPerStep), lo.K + advance, lo.K + advance * LargestJumpFactor)
                    : lo.K + advance;
    }
  }
}

// 0 when every step from 1 to top goes on; otherwise a step among them that
// ends the scan. Blocks are proven from the top down, the first being the
// whole rest: one that holds doubles the next, one that does not is halved,
// down to the single step, which is evaluated. Where that comes down to step
// after step, or to ever shorter blocks where rounding noise swamps the
// margin, the budget ends it: each proof counts as an evaluation would, also
// one that needs no exponential (S = 0, say), so no sample takes longer than
// its budget allows.
std::int64_t UnprovenStep(SampleScan& scan, std::int64_t top, std::int64_t budget) {
  std::int64_t length = top;
  for (std::int64_t proofs = 0; top >= 1; ++proofs) {
    if (scan.Evaluations + proofs > budget) throw ESearchDiverged(scan.V());
    if (scan.BlockGoesOn(top - length + 1, top)) {
      top -= length;
      length += std::min(length, top - length);  // doubled, up to the rest
    } else if (length == 1) {
      return top;
    } else {
      length = (length + 1) / 2;
    }
  }
  return 0;
}

}  // namespace

FastCurrentSearch::FastCurrentSearch(const CellParameters& params, std::int64_t evaluationBudget)
    : params_(params), budget_(evaluationBudget), scan_(params, 0, 0) {}

SearchOutcome FastCurrentSearch::Search(double V, double previousI) {
  SampleScan& scan = scan_;
  // Each trial current follows from the one before alone, so a scan from the
  // current the last one ended at takes that one's trial currents on.
  if (ended_ > 0 && scan.Trials.At(ended_) == previousI) {
    scan.Trials.RenumberFrom(ended_);
  } else {
    scan.Trials.Restart(previousI);
  }
  ended_ = 0;
  scan.Restart(V);
  const std::int64_t predicted = PredictedStop();
  ScanStep end;  // k = 0: no step known to end the scan
  for (;;) {
    const Bracket bracket = FindEnd(scan, predicted, marginPerStep_, end);
    const std::int64_t earlier = UnprovenStep(scan, bracket.GoesOn.K, budget_);
    if (earlier > 0) {
      end = scan.At(earlier);
    } else if (bracket.Ends.K == 0) {
      return EndAt(bracket.GoesOn, true);
    } else {
      Remember(bracket.GoesOn, bracket.Ends);
      return EndAt(bracket.Ends, false);
    }
  }
}

SearchOutcome FastCurrentSearch::EndAt(const ScanStep& last, bool stuck) {
  SampleScan& scan = scan_;
  const double V = scan.V();
  const std::int64_t overflowing = scan.OverflowingSteps(1, stuck ? last.K : last.K - 1);
  if (scan.Evaluations + overflowing > budget_) {
    if (overflowing > 0) CallMathErrorReport("exp", "OVERFLOW");
    throw ESearchDiverged(V);
  }
  budget_ -= scan.Evaluations + overflowing;
  CallMathErrorReports("exp", "OVERFLOW", overflowing);
  if (stuck) throw ESearchDiverged(V);
  const double I = scan.Trials.At(last.K);
  ended_ = last.K;
  // The scan's own evaluation of its last step makes its report or raises its fault.
  if (last.Overflows || last.Faults) ModelCurrent(params_, V, I);
  return {I, {last.K, scan.Evaluations}};
}

void FastCurrentSearch::Remember(const ScanStep& before, const ScanStep& end) {
  // A scan that ends at its first step says nothing about where the next one ends.
  if (end.K == 1) {
    knownFixedPoints_ = 0;
    return;
  }
  std::copy_backward(fixedPoints_, fixedPoints_ + RememberedFixedPoints - 1, fixedPoints_ + RememberedFixedPoints);
  knownFixedPoints_ = std::min(knownFixedPoints_ + 1, RememberedFixedPoints);
  fixedPoints_[0] = scan_.Trials.At(end.K);
  if (end.Faults || !std::isfinite(end.Margin)) return;
  if (before.K > 0 && std::isfinite(before.Margin)) {
    marginPerStep_ = (end.Margin - before.Margin) / static_cast<long double>(end.K - before.K);
  }
  // Where the margin crosses zero below the end, were it to fall at that rate.
  if (marginPerStep_ < 0) fixedPoints_[0] += end.Margin / -marginPerStep_ * SearchStep;
}

std::int64_t FastCurrentSearch::PredictedStop() {
  if (knownFixedPoints_ == 0) return 1;
  // The newest fixed points extrapolated by a polynomial through them.
  static constexpr long double Weights[RememberedFixedPoints][RememberedFixedPoints] = {
      {1, 0, 0}, {2, -1, 0}, {3, -3, 1}};
  long double predicted = 0;
  for (int i = 0; i < knownFixedPoints_; ++i) predicted += Weights[knownFixedPoints_ - 1][i] * fixedPoints_[i];
  // The steps there, as if each added SearchStep: the increments differ from it
  // by far less than a step over a scan.
  const double steps = std::ceil(static_cast<double>((predicted - scan_.Trials.At(0)) / SearchStep));
  return std::fabs(steps) < LargestStepEstimate ? std::max<std::int64_t>(1, static_cast<std::int64_t>(steps)) : 1;
}

}  // namespace ivcurve
