#pragma once

// The coordinates the fit moves a single-diode cell in, and their domain.
//
// x = (Iph, ln I0, Rs, Gsh, n): photocurrent Iph = Jph*S in A, the logarithm
// of the saturation current I0 = Jo*S in A (I0 spans decades and must stay
// positive), Rs in Ohm, the shunt conductance Gsh = 1/Rsh in S (zero is an
// infinite shunt, which the fit reaches without running off to infinity) and
// the ideality factor n.
//
// The domain is the physics of a cell: a photocurrent at or above zero (light
// makes current, it never takes it; a curve that wants less carries a forward
// current at short circuit that no single diode explains), Rs and Gsh at or
// above zero, n above zero.

#include <limits>

#include "core/cell_model.h"
#include "core/exact_root.h"
#include "fit/levenberg_marquardt.h"

namespace ivcurve {

// Where each unknown stands in a FitVector.
constexpr int PhotocurrentX = 0;
constexpr int LogSaturationCurrentX = 1;
constexpr int SeriesResistanceX = 2;
constexpr int ShuntConductanceX = 3;
constexpr int IdealityX = 4;
constexpr int SingleDiodeDimension = 5;

// The lowest ideality factor the fit considers: the thermal voltage must stay positive.
constexpr double LowestFitIdeality = 1e-3;

// The bounds of the fit's domain, one per coordinate.
FitVector FitLowerBounds();
FitVector FitUpperBounds();

// The cell of area S at temperature T whose unknowns are x.
CellParameters CellFromFit(const FitVector& x, double S, double T);

// The cell at temperature T whose unknowns are x, in the exact solver's own
// terms: the solver takes x's currents as they are, with no division by an
// area to undo, and I0 = exp(ln I0) in extended precision.
exact::Cell SolverCellFromFit(const FitVector& x, double T);

// The fit coordinates of a cell (its S and T are the frame, not coordinates).
FitVector FitFromCell(const CellParameters& cell);

}  // namespace ivcurve
