#pragma once

// The fast path of the exact voltage at a current I. Along the junction
// voltage d the curve is explicit, I = h(d) and V = d + I*Rs, so the voltage
// needs one root, h(d) = I: Newton steps in double from a start (the bounds
// of the bracketed path), one or two in
// extended precision whose error is bounded, then V formed in extended
// precision and rounded to double where the bound settles the rounding.
// Elsewhere the bracketed path (JunctionVoltage) decides.

#include <functional>
#include <vector>

#include "core/exact_fast_current.h"

namespace ivcurve::exact {

// The terminal voltage at current I rounded to double: the certified point
// (exact_points.h) where it is certain, the double nearest d + I*Rs for the
// root d of h(d) = I (with the cell's coefficients in extended precision);
// elsewhere the same where the extended fast path's bound settles that
// rounding, else Narrowed(JunctionVoltage(c, I) + I*Rs). Each depends on
// nothing but the cell and I, so a curve solved many currents at a time gives
// the result of a lone call bit for bit. Raises as JunctionVoltage does.
double SolvedVoltage(const FastCell& f, double I);

// SolvedVoltage at each current in turn, handed to sink as (I, V) before the
// next is computed, the currents certified many at a time. Raises
// EInvalidParameter at the first current that is not finite, and as
// SolvedVoltage at the first that no voltage gives.
void TraceVoltages(const FastCell& f, const std::vector<double>& currents,
                   const std::function<void(double I, double V)>& sink);

}  // namespace ivcurve::exact
