#pragma once

// The coordinates the fit moves a cell of one or two diodes in, and their domain.
//
// x = (Iph, ln I0, Rs, Gsh, n), then for a second diode (ln I02, n2): photocurrent Iph = Jph*S in A, the logarithm
// of the saturation current I0 = Jo*S in A (I0 spans decades and must stay
// positive), Rs in Ohm, the shunt conductance Gsh = 1/Rsh in S (zero is an
// infinite shunt, which the fit reaches without running off to infinity) and
// the ideality factor n; the second diode's saturation current I02 = Jo2*S
// and ideality n2 likewise.
//
// The domain is the physics of a cell: a photocurrent at or above zero (light
// makes current, it never takes it; a curve that wants less carries a forward
// current at short circuit that no single diode explains), Rs and Gsh at or
// above zero, n above zero. With two diodes n and n2 stay within 1 to 2,
// the range real junctions have: free, the pair trades one diode's current
// for the other's far beyond it (n2 runs off to 7 on RTC France).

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
constexpr int LogSecondSaturationCurrentX = 5;
constexpr int SecondIdealityX = 6;
constexpr int TwoDiodeDimension = 7;

// The coordinates of a fit of one or two diodes.
constexpr int DimensionOf(int diodes) { return diodes == 2 ? TwoDiodeDimension : SingleDiodeDimension; }

// The lowest ideality factor a single-diode fit considers: the thermal voltage must stay positive.
constexpr double LowestFitIdeality = 1e-3;
// Both ideality factors of a two-diode fit stay within this range.
constexpr double LowestJunctionIdeality = 1;
constexpr double HighestJunctionIdeality = 2;

// The bounds of the fit's domain, one per coordinate of a fit of that many diodes.
FitVector FitLowerBounds(int diodes = 1);
FitVector FitUpperBounds(int diodes = 1);

// The cell of area S at temperature T whose unknowns are x (of either dimension).
CellParameters CellFromFit(const FitVector& x, double S, double T);

// The cell at temperature T whose unknowns are x, in the exact solver's own
// terms: the solver takes x's currents as they are, with no division by an
// area to undo, and I0 = exp(ln I0) in extended precision.
exact::Cell SolverCellFromFit(const FitVector& x, double T);

// The fit coordinates of a cell (its S and T are the frame, not coordinates),
// with its second diode's for diodes = 2.
FitVector FitFromCell(const CellParameters& cell, int diodes = 1);

}  // namespace ivcurve
