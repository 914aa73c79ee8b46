#pragma once

// The model's current at a measured voltage, solved for the junction voltage,
// and its slopes along the fit coordinates from the junction terms of that
// very solution: no second derivation of the cell's equation.
//
// The cell carries I at terminal voltage V where F(V, I) = h(V - I*Rs) - I = 0,
// h the junction current of core/exact_root.h. The implicit function theorem
// gives the slope of the solved current along each coordinate:
//   dI/dx_j = (dF/dx_j) / spread,   spread = -dF/dI = 1 + Rs*h'(d),
// where dF/dRs = -I*h'(d) and, for the others, dF/dx_j is h's own partial:
//   dh/dIph = -1, dh/dGsh = d,
//   dh/d(ln I0) = the diode's current  = h + Iph - d*Gsh,
//   dh/dn       = -(diode's conductance)*d/n = -(h' - Gsh)*d/n,
// as the diode's current depends on n through d/(n*Vt/n) alone. With a second
// diode, its own current and conductance (the junction of that diode alone)
// give its two partials the same way, and are taken out of the first's.

#include <vector>

#include "core/exact_root.h"
#include "fit/levenberg_marquardt.h"

namespace ivcurve {

// The junction at its solved voltage.
struct SolvedJunction {
  exact::Real D;           // V, junction voltage
  exact::Junction Terms;   // h (the current), h', h'' there
};

// The junction voltage at which the cell has terminal voltage V, by Newton's
// method on d + Rs*h(d) = V from guess (a neighbour's or the last step's
// solution). That function rises and is convex (h' > 0, h'' >= 0), so every
// Newton iterate after the first lies above the root and falls towards it:
// the iteration cannot cycle (h''/h' <= 1/Vt of the steeper diode bounds
// its error). Where it is slow or leaves the finite range, the
// exact solver's bracketed current answers instead. Terms.Current is not
// finite where the model's current overflows.
SolvedJunction SolveJunction(const exact::Cell& cell, exact::Real V, exact::Real guess);

// h and h' of a single-diode cell at a solution, where h(d) = I, without an
// exponential: the diode's current is what the cell's current leaves,
// I + Iph - d*Gsh, and its conductance that current plus I0 over Vt.
exact::Junction SingleDiodeJunctionAtSolution(const exact::Cell& cell, exact::Real d, exact::Real I);

// dF/dx_j of F(V, I) = h(V - I*Rs) - I at the junction d with its terms, for
// the coordinates of fit_coordinates.h, written to gradient[0..4].
void EquationGradient(const FitVector& x, const exact::Cell& cell, exact::Real d, exact::Real I,
                      const exact::Junction& terms, double* gradient);

}  // namespace ivcurve
