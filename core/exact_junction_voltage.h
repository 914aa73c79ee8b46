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

// Where the junction alone would carry I, a start for Newton's steps: in
// forward bias the least of the voltages at which one diode or the shunt
// alone carries I + Iph (each other path adds current there, so the root
// lies below, and h is convex: the steps fall to it from above); in reverse
// bias the shunt's voltage, or where it lies beyond the breakdown voltage,
// the breakdown asymptote d = NsVbr*(1 - w) with w^-Mbr*Abr*Gsh*NsVbr carrying
// the rest of I + Iph. The result lies inside DomainOf(c).
double JunctionStart(const CellOf<double>& c, double I);

// The junction voltage d at which the general cell carries I, h(d) = I,
// started from start when it lies inside DomainOf(c), else from
// JunctionStart. Raises EInvalidParameter naming I where no voltage gives I.
Real GeneralJunctionVoltageNear(const Cell& c, Real I, std::optional<Real> start = std::nullopt);

}  // namespace ivcurve::exact
