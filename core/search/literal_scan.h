#pragma once

// The upward scan at one voltage, as the sweep has always searched: the step,
// the tolerance and the budget it works with, and how one search ends.

#include <cstdint>

#include "core/cell_model.h"
#include "core/checked_float.h"
#include "core/errors.h"

namespace ivcurve {

constexpr double SearchStep = 1e-9;        // A, trial current increment
constexpr double SearchTolerance = 1e-10;  // A, slack of the stop test

// A sweep that makes more model evaluations than this cannot be meant to end;
// it is stopped with ESearchDiverged. Merely long sweeps (Rsh = 1 Ohm with the
// default cell, about 86 million evaluations) still complete.
constexpr std::int64_t MaxSweepEvaluations = 100'000'000;

// How one sample's search went: the steps of the upward scan (the same for
// every search method) and the model evaluations actually made.
struct SearchCount {
  std::int64_t Steps = 0;
  std::int64_t Evaluations = 0;
};

struct SearchOutcome {
  double I;
  SearchCount Count;
};

// One step of the scan: SearchStep + I, rounded to extended, then to double.
inline double RaisedTrialCurrent(double I) { return ToDouble(Extended(SearchStep) + I); }

// The stop test of the scan, false where it stops: model - SearchTolerance > I
// in extended precision. Inline: the fast search makes it at every probe and
// block it proves.
inline bool ScanGoesOn(double model, double I) { return Extended(model) - SearchTolerance > I; }

// The upward scan at one voltage, from the previous sample's current: raise I by
// SearchStep and evaluate the model until ModelCurrent - SearchTolerance <= I.
// evaluationBudget bounds the evaluations it may make; it raises ESearchDiverged
// when the budget runs out or a step no longer changes I. Nothing else: this is
// the reference the fast search is held to, step for step.
SearchOutcome SearchCurrentLiteral(const CellParameters& params, double V, double previousI,
                                   std::int64_t evaluationBudget);

}  // namespace ivcurve
