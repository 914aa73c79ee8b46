#pragma once

// The exact solver for the general cell (core/junction.h: two diodes,
// recombination, reverse breakdown), in extended precision on brackets that
// depend only on the cell and the point asked for. The single-diode cell
// keeps its fast path (exact_fast_current.h); these serve every cell with a
// further term on.
//
// Every function here is rising in the junction voltage d within
// DomainOf(c): h' is a sum of positive conductances (the breakdown term's
// own slope stays positive up to d = -NsVbr/(Mbr - 1), over 2.4 V per cell
// at the defaults, far above any open-circuit voltage), and d + Rs*h(d) has
// slope 1 + Rs*h'. So each root is unique and RisingRoot finds it.

#include "core/exact_curve.h"
#include "core/exact_root.h"

#include <optional>

namespace ivcurve::exact {

// A point of the curve: the junction voltage and the current there.
struct CurvePoint {
  Real Junction;
  Real Current;
};

// The point at terminal voltage V, its search started from the junction
// voltage start when one is given (a neighbour on the curve), else from
// where the photocurrent alone would flow. Raises EInvalidParameter naming V
// where Rs = 0 and V lies outside DomainOf(c).
CurvePoint GeneralPointAt(const Cell& c, Real V, std::optional<Real> start = std::nullopt);

// The current at terminal voltage V, GeneralPointAt(c, V).Current.
Real GeneralCurrent(const Cell& c, Real V);

// The junction voltage at which the cell carries current I, or
// EInvalidParameter naming I where no voltage gives it.
Real GeneralJunctionVoltage(const Cell& c, Real I);

// The figures of the general cell's curve, the efficiency against the light
// on area (cm^2) at irradiance (W/m^2); errors as ComputeExactFigures. From
// the fast path (exact_general_fast.h) where its bounds settle every
// rounding, else BracketedGeneralFigures: the same results either way.
ExactFigures GeneralFigures(const Cell& c, Real area, double irradiance);

// The figures by the bracketed roots alone.
ExactFigures BracketedGeneralFigures(const Cell& c, Real area, double irradiance);

}  // namespace ivcurve::exact
