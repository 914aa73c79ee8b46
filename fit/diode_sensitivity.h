#pragma once

// The single-diode equation in the coordinates the fit moves in, and its
// partial derivatives.
//
// The fit moves the five unknowns as the vector x = (Iph, ln I0, Rs, Gsh, n):
// photocurrent Iph = Jph*S in A, the logarithm of the saturation current
// I0 = Jo*S in A (I0 spans decades and must stay positive), Rs in Ohm (>= 0),
// the shunt conductance Gsh = 1/Rsh in S (>= 0; zero is an infinite shunt, which
// the fit reaches without running off to infinity) and the ideality factor n.
//
// With the junction voltage d = V - I*Rs and Vt = n*k*T/q, the cell's current
// I solves F(V, I) = 0 for
//   F = I0*(exp(d/Vt) - 1) - Iph + d*Gsh - I.
// The implicit function theorem gives the slope of the exact current I(V; x):
//   dI/dx_j = (dF/dx_j) / spread,   spread = -dF/dI = 1 + Rs*g,
// g = I0*exp(d/Vt)/Vt + Gsh the junction conductance, so one exact current and
// a handful of operations give its whole gradient, exactly.

#include <array>

#include "core/cell_model.h"
#include "core/exact_root.h"

namespace ivcurve {

constexpr int FitDimension = 5;
using FitVector = std::array<double, FitDimension>;

// Where each unknown stands in a FitVector.
constexpr int PhotocurrentX = 0;
constexpr int LogSaturationCurrentX = 1;
constexpr int SeriesResistanceX = 2;
constexpr int ShuntConductanceX = 3;
constexpr int IdealityX = 4;

// The cell of area S at temperature T whose unknowns are x.
CellParameters CellFromFit(const FitVector& x, double S, double T);

// The cell at temperature T whose unknowns are x, in the exact solver's own
// terms: the solver takes x's currents as they are, with no division by an
// area to undo, and I0 = exp(ln I0) in extended precision.
exact::Cell SolverCellFromFit(const FitVector& x, double T);

// The fit coordinates of a cell (its S and T are the frame, not coordinates).
FitVector FitFromCell(const CellParameters& cell);

// F at (V, I), its gradient along x and the spread, in extended precision.
struct EquationSlopes {
  long double F;
  std::array<long double, FitDimension> Gradient;
  long double Spread;
};

// Valid for any x with a finite exponential; Finite tells whether it was.
EquationSlopes SlopesAt(const FitVector& x, double T, double V, double I);
bool Finite(const EquationSlopes& slopes);

}  // namespace ivcurve
