#pragma once

// Proofs that a sample's upward scan goes on at every step before an evaluated
// step that goes on, so that the fast search may skip those steps. Each proof
// also makes sure that none of the skipped evaluations would fault. A proof
// that does not hold says nothing; the search then scans literally.
//
// Each proof holds for one shape of the model, told by ShapeOf. In both shapes
// the exponent x falls (or stays) as the trial current rises.

#include "core/cell_model.h"
#include "core/sample_scan.h"

namespace ivcurve {

enum class ModelShape {
  // Rs >= 0, n * T > 0, Rsh > 0, Jo * S >= 0: the model current falls as the
  // trial current rises, and so does every rounded step of its evaluation
  // except, possibly, the library's exponential.
  Falling,
  // Rs >= 0, n * T > 0, Rsh != 0, Jo * S < 0: the diode term rises with the
  // trial current but is concave in it, and the other terms are linear, so
  // the stop test's margin is concave: the steps that go on are one run.
  ConcaveMargin,
  // Anything else, and non-finite parameters: scanned literally.
  Other,
};

ModelShape ShapeOf(const CellParameters& params);

// Falling: the rounding noise of the evaluated model, bounded from the
// parameters, stays below the rise of the trial current over one step. Needs
// no further evaluation.
bool NoiseProvesEarlierStepsGoOn(SampleScan& scan, const ScanProbe& before);

// Falling: the computed exponential can only fall out of order where the
// exponent differs by less than its error, and the computed model follows it.
// Evaluates the few steps where that could happen. Holds where the noise is
// too large for the proof above, as with huge saturation currents.
bool OrderProvesEarlierStepsGoOn(SampleScan& scan, const ScanProbe& before);

// ConcaveMargin: the margin lies above its chord from step 1 to before; with
// the noise bound this must leave every step in between going on. Evaluates
// step 1.
bool ChordProvesEarlierStepsGoOn(SampleScan& scan, const ScanProbe& before);

}  // namespace ivcurve
