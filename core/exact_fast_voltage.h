#pragma once

// The fast path of the exact voltage at a current I. Along the junction
// voltage d the curve is explicit, I = h(d) and V = d + I*Rs, so the voltage
// needs one root, h(d) = I: Newton steps in double from a start (the bounds
// of the bracketed path, or the neighbour on a traced curve), one or two in
// extended precision whose error is bounded, then V formed in extended
// precision and rounded to double where the bound settles the rounding.
// Elsewhere the bracketed path (JunctionVoltage) decides.

#include <functional>
#include <optional>
#include <vector>

#include "core/exact_fast_current.h"

namespace ivcurve::exact {

// A solved point of a traced voltage curve, in double: all a start needs.
struct JunctionPoint {
  double Current;           // A
  double Junction;          // V, d
  double Conductance;       // dh/dd, S
  double ConductanceSlope;  // d2h/dd2, S/V
};

struct VoltageSolution {
  double Voltage;
  std::optional<JunctionPoint> Solved;  // where the fast path reached the root
};

// The terminal voltage at current I rounded to double: the double nearest
// d + I*Rs for the root d of h(d) = I (with the cell's coefficients in
// extended precision) wherever the fast path's bound settles that rounding,
// else Narrowed(JunctionVoltage(c, I) + I*Rs). Both depend on nothing but the
// cell and I, so a curve may start each current from its neighbour and still
// give the result of a lone call bit for bit. Raises as JunctionVoltage does.
VoltageSolution SolvedVoltage(const FastCell& f, double I, const JunctionPoint* neighbour);

// SolvedVoltage at each current in turn, handed to sink as (I, V) before the
// next is computed, each current starting from the one solved before it.
// Raises EInvalidParameter at the first current that is not finite, and as
// SolvedVoltage at the first that no voltage gives.
void TraceVoltages(const FastCell& f, const std::vector<double>& currents,
                   const std::function<void(double I, double V)>& sink);

}  // namespace ivcurve::exact
