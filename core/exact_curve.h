#pragma once

// The exact single-diode curve: the current that solves the model equation
//   I = (exp((V - I*Rs) * q / (n*k*T)) - 1) * Jo*S - Jph*S + (V - I*Rs) / Rsh
// to full double precision, and the figures of merit of that continuous curve.
// It stands beside the sweep and never takes part in the window's run, whose
// figures come from the 1 nA search grid; comparing the two shows what the
// grid does to the figures.
//
// q and k are the four-digit ElementaryCharge and BoltzmannConstant of the
// model. The equation is solved in extended precision and each result rounded
// to double once, at the end; steps in double only find where to start.
// Every call works on its own data, so any number of threads may call at once.
//
// Worked example, the default cell (S 0.5, Jph 10e-3, Rs 10, Rsh 50e3, n 1.5,
// T 300, Jo 10e-13):
//   ExactCurrent(cell, 0.5)  = -4.9882859641073420e-3 A
//   ExactCurrent(cell, 0.899) = 3.3747738087653929e-4 A (with the decimal inputs
//     taken exactly, 3.3747738087653685e-4: near open circuit the rounding of
//     the inputs to doubles already shows in the 15th digit)
//   Isc 4.9990001986463037e-3 A, Voc 0.89308308737396966 V,
//   Pmax 3.4549789528175953e-3 W at Vmp 0.73229074079488331 V, Imp 4.7180426575751892e-3 A,
//   FF 0.77387423373504299, Efficiency 6.9099579056351906 %,
//   Roc -17.785029687221906 Ohm, Rsc 50009.883097259026 Ohm.
//
// A module of Ns cells in series has the thermal voltage Ns*n*k*T/q, the area
// S of one cell and the cells' current; n*Ns is formed exactly, so a module is
// solved as exactly as a cell. Its efficiency is against the light on all its
// cells, Ns*S.
//
// Domain: S >= 0, Rs >= 0, Rsh > 0, n > 0, T > 0, Jo >= 0, Jph any value, V
// any value, Ns a whole number from 1 to MaxCellsInSeries; all finite except
// Rsh, which may be +infinity (no shunt). Outside
// it the equation may have no solution or several, and the functions raise
// EInvalidParameter naming the field and its value.

#include <functional>
#include <vector>

#include "core/cell_model.h"
#include "core/figures_of_merit.h"

namespace ivcurve {

namespace exact {
template <typename Number>
struct CellOf;
using Cell = CellOf<long double>;
struct FastCell;
}

// Signs: the currents Isc and Imp are generated currents (-I), positive for an
// illuminated cell; the cell carries -Isc at V = 0 and -Imp at Vmp. The two
// slope resistances carry the signs of the window's figures, so that the two
// sets compare directly:
//   Rsc = +dV/dI at V = 0, positive (Rs + 1/g, g the junction conductance);
//   Roc = -dV/dI at V = Voc, negative (its magnitude Rs + 1/g is the slope
//         resistance at open circuit).
// A dark cell (no photocurrent: Jph = 0 or S = 0) sits at open circuit at
// V = 0: Isc, Voc, Pmax, Vmp, Imp, Ix and Ixx are 0, FF and Efficiency are
// undefined (NaN), Roc and Rsc are the slopes at V = 0.
struct ExactFigures {
  double Isc;         // A, generated current at V = 0
  double Voc;         // V, voltage at which the current is zero
  double Pmax;        // W, largest delivered power -I*V on the continuous curve
  double Vmp;         // V, voltage of the maximum power point
  double Imp;         // A, generated current at the maximum power point
  double FF;          // Pmax / (Isc * Voc)
  double Efficiency;  // %, Pmax per area against the incident power
  double Roc;         // Ohm, -dV/dI at open circuit (negative)
  double Rsc;         // Ohm, +dV/dI at short circuit (positive)
  double Ix;          // A, generated current at Voc/2
  double Ixx;         // A, generated current at (Voc + Vmp)/2
};

// The cell current at voltage V, forward positive. Raises EInvalidParameter
// outside the domain and EOverflow when the current lies beyond the double
// range (a diode without series resistance far in forward bias, say).
// The result is the double nearest the root of the equation (with the cell's
// coefficients in extended precision) wherever the rounding noise of an
// extended-precision evaluation leaves that certain, which is everywhere but
// within a few units of extended precision around a rounding boundary, or
// where the current is so nearly zero that the terms of the equation cancel.
double ExactCurrent(const CellParameters& params, double V);

// ExactCurrent of a cell given in the equation's own terms (exact_root.h), as
// the fit moves it: photocurrent and saturation current of the whole device,
// the shunt as a conductance. Raises EInvalidParameter outside the domain of
// exact::ValidatedCell, and EOverflow as ExactCurrent does.
double ExactCurrent(const exact::Cell& cell, double V);

// The terminal voltage at which the cell carries current I (forward positive),
// V = d + I*Rs with h(d) = I solved in extended precision and rounded once:
// the double nearest the true voltage (of the equation with the cell's
// coefficients in extended precision) wherever the error bound of the
// extended solution settles the rounding, which is everywhere but within a few
// units of extended precision of a rounding boundary, where d and I*Rs cancel
// (the cell at short circuit with Rs > 0) and for a cell with a further term
// of the circuit on; there within a unit in the last place wherever d and
// I*Rs do not cancel to far below either.
// Raises EInvalidParameter naming I for a current no voltage gives (reverse
// beyond the diode's saturation current without a shunt) and EOverflow for a
// voltage beyond the double range.
double ExactVoltage(const CellParameters& params, double I);

// ExactVoltage of a cell given in the equation's own terms (exact_root.h),
// and of one already validated and worked out for the fast path
// (exact_fast_current.h), for many currents of one cell.
double ExactVoltage(const exact::Cell& cell, double I);
double ExactVoltage(const exact::FastCell& cell, double I);

// ExactVoltage at each current in turn, bit for bit, handed to sink as (I, V)
// before the next is computed; faster than one by one, as the currents are
// certified many at a time (exact_points.h). An error ends the trace where it
// arises.
void TraceExactVoltages(const CellParameters& params, const std::vector<double>& currents,
                        const std::function<void(double I, double V)>& sink);

// ExactCurrent at each voltage in turn, bit for bit, handed to sink as (V, I)
// before the next is computed; faster than one by one, as the voltages are
// certified many at a time (exact_points.h). An error ends the trace where it
// arises.
void TraceExactCurve(const CellParameters& params, const std::vector<double>& voltages,
                     const std::function<void(double V, double I)>& sink);

// ExactCurrent at each of the voltages, bit for bit, traced as above.
std::vector<double> ExactCurrents(const CellParameters& params, const std::vector<double>& voltages);

// The figures of the exact curve, the efficiency against irradiance (W/m^2,
// finite and positive, else EInvalidParameter). A cell whose current never
// reaches zero (Jph < 0, or light with neither diode nor shunt: Jo = 0 and no
// shunt) raises ENoOpenCircuitVoltage. A figure beyond the double range (Rsc
// of a cell with a vanishing diode and no shunt, say) raises EOverflow.
ExactFigures ComputeExactFigures(const CellParameters& params, double irradiance);
ExactFigures ComputeExactFigures(const CellParameters& params);  // at DefaultIrradiance

// The figures of a cell given in the equation's own terms (exact_root.h), as
// ExactCurrent of such a cell takes it: Efficiency is undefined (NaN), as the
// cell has no area. Raises EInvalidParameter outside the domain of
// exact::ValidatedCell, and the errors above.
ExactFigures ComputeExactFigures(const exact::Cell& cell);

}  // namespace ivcurve
