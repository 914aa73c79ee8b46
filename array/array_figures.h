#pragma once

// The exact figures of an array: its short circuit, its open circuit, every
// local maximum of the delivered power along the curve (the knees a tracker
// may settle on) and the global one, the curve at given voltages or currents,
// and where every string, module, substring and cell sits at a voltage.
//
// Signs as for a cell: the array's current is forward positive, so a lit
// array carries -Isc at V = 0 and delivers -I*V; Isc and Imp are generated
// currents, positive. A cell's dissipated power V*I is positive where it
// absorbs power: a shaded cell driven into reverse bias, the hot spot.
//
// Why the maxima are all found: between two knees no bypass changes state and
// the curve is smooth. For cells of the single-diode model the junction
// current is convex in the junction voltage, so each cell's voltage is concave
// in the current, a string's too, its current concave and falling in the
// voltage, and the power P = V*Ig has P'' = 2*Ig' + V*Ig'' <= 0 for V >= 0:
// at most one maximum between two knees. At a knee of the clamp the slope of
// P jumps up, so no maximum sits on one. Each stretch between knees is sampled
// a few times besides, for cells whose reverse bias bends the other way, and
// every fall of dP from positive to negative is solved by Newton steps inside
// its bracket.

#include <vector>

#include "array/array_circuit.h"
#include "array/array_table.h"
#include "array/bypass.h"

namespace ivcurve::array {

struct PowerMaximum {
  double V;    // V
  double Imp;  // A, generated current
  double P;    // W
};

struct ArrayFigures {
  double Isc;   // A, generated current at V = 0
  double Voc;   // V
  double Pmax;  // W, the global maximum
  double Vmp;   // V
  double Imp;   // A, generated current
  double FF;    // Pmax / (Isc * Voc)
  std::vector<PowerMaximum> Maxima;  // every local maximum, by rising voltage
};

// Where a part of the array sits at the array's voltage: its voltage and its
// forward current (a generating part carries a negative one).
struct StringPoint {
  int String;
  double V;
  double I;
};

struct ModulePoint {
  int String;
  int Module;
  double V;
  double I;
};

struct SubstringPoint {
  int String;
  int Module;
  int Substring;
  double V;
  double CellCurrent;    // A, forward through its cells
  double BypassCurrent;  // A, forward through the substring by the bypass (negative when it conducts)
  bool Bypassed;         // whether the bypass carries more than its cells' photocurrent's 1e-6
};

struct CellPoint {
  double V;
  double I;
  double Dissipated;  // W, V*I: positive where the cell absorbs power
};

struct OperatingPoint {
  double V;
  double I;
  std::vector<StringPoint> Strings;
  std::vector<ModulePoint> Modules;
  std::vector<SubstringPoint> Substrings;
  std::vector<CellPoint> Cells;  // in the table's row order
};

class ArraySolver {
 public:
  ArraySolver(const ArrayTable& table, const Bypass& bypass);

  // Raises ENoOpenCircuitVoltage for an array whose current never reaches zero.
  ArrayFigures Figures() const;
  // The array's current at V; EInvalidParameter naming V below what the
  // clamped strings can reach.
  double Current(double V) const;
  // The array's voltage at its current I; EInvalidParameter naming I for a
  // reverse current that clamps a string of several whole.
  double Voltage(double I) const;
  OperatingPoint At(double V) const;

  const ArrayCircuit& Circuit() const { return circuit_; }

 private:
  struct CurvePoint;
  CurvePoint PointAt(Real t) const;
  Real ParameterOfVoltage(Real V) const;
  std::vector<Real> KneeParameters(Real low, Real high) const;

  const ArrayTable& table_;
  ArrayCircuit circuit_;
  // One distinct string: the curve goes by that string's current, with no
  // inversion; else by the shared voltage.
  bool byCurrent_;
};

}  // namespace ivcurve::array
