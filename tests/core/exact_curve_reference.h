#pragma once

// The exact current as the solver found it before the fast path: from its
// fixed bracket, sharing nothing with the fast path but the equation. Slow,
// and kept as the reference that the fast solver is held to, in the tests and
// side by side in the benchmark.

#include "core/cell_model.h"

namespace ivcurve::bracketed {

double ExactCurrent(const CellParameters& params, double V);

}  // namespace ivcurve::bracketed
