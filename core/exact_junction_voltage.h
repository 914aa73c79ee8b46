#pragma once

// The general cell's junction voltage at a current, started close: from a
// neighbouring solution where the caller has one (a string's cells as its
// current moves), else from the voltage at which the path that dominates
// there would carry the current alone. Newton steps in double take it to an
// estimate, extended Newton steps finish it as FinishedRoot does, and where
// either does not settle the bracketed search of GeneralJunctionVoltage
// decides. h(d) rises across DomainOf(c) (exact_general.h), so the root is
// unique and every start ends at it to extended rounding.

#include <optional>

#include "core/junction.h"

namespace ivcurve::exact {

// Where the root of h(d) = I lies and where Newton's steps start without a
// neighbour. Without recombination every term of h carries current of the
// sign of d: in forward bias (I + Iph > 0) the root lies between 0 and the
// least of the voltages at which one diode or the shunt alone carries
// I + Iph, where the steps start (h is convex there: they fall to the root
// from above); in reverse bias between the shunt's voltage and 0, started at
// the shunt's voltage (h is concave there: they rise to it), or where that
// lies beyond the breakdown voltage, at the breakdown asymptote
// d = NsVbr*(1 - w), w^-Mbr*Abr*Gsh*NsVbr carrying what the shunt does not.
// With recombination, whose current is positive throughout, the range is the
// domain. Low < Start < High inside DomainOf(c) or Start at a finite end.
struct JunctionSearch {
  double Low;
  double High;
  double Start;
};
JunctionSearch JunctionSearchOf(const CellOf<double>& c, double I);

// The junction voltage d at which the general cell carries I, h(d) = I,
// started from start when it lies inside JunctionSearchOf's range, else from
// its start. Raises EInvalidParameter naming I where no voltage gives I.
Real GeneralJunctionVoltageNear(const Cell& c, Real I, std::optional<Real> start = std::nullopt);

}  // namespace ivcurve::exact
