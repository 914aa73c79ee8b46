#pragma once

// The single-diode cell with the two terms Bishop (1988) and PVsyst add: the
// recombination current in the intrinsic layer of thin-film cells (Mermoud
// and Lejeune 2010) and the avalanche breakdown in reverse bias, explicit in
// the diode voltage vd:
//   i(vd) = Iph - I0*(exp(vd/nNsVth) - 1) - vd/Rsh
//           - Iph*d2mutau/(NsVbi - vd)                       (recombination)
//           - a*(vd/Rsh)*(1 - vd/Vbr)^(-m)                    (breakdown)
//   v(vd) = vd - i*Rs,
// the current i generated (positive for a lit cell). Each term is off until
// given: d2mutau = 0, a = 0.
//
// Domain: vd between Vbr (with breakdown) and NsVbi (with recombination),
// where i falls as vd rises: the solvers below find the one vd at which the
// cell carries a current or has a voltage.

#include "core/exact_root.h"

namespace ivcurve::pvmodule {

using exact::Real;

// The breakdown's defaults, for a silicon cell (Bishop 1988).
constexpr double DefaultBreakdownVoltage = -5.5;  // V
constexpr double DefaultBreakdownExponent = 3.28;

struct BishopCell {
  Real Iph;     // A
  Real I0;      // A
  Real Rs;      // Ohm
  Real Gsh;     // S, 1/Rsh
  Real NNsVth;  // V
  Real D2MuTau = 0;  // V, recombination: d^2 over mu*tau
  Real NsVbi = std::numeric_limits<Real>::infinity();  // V, built-in voltage of the Ns cells
  Real BreakdownFactor = 0;
  Real BreakdownVoltage = DefaultBreakdownVoltage;    // V
  Real BreakdownExponent = DefaultBreakdownExponent;
};

// The cell, or EInvalidParameter naming the quantity outside the domain (by
// pvlib's names: photocurrent, saturation_current, resistance_series,
// resistance_shunt, nNsVth, d2mutau, NsVbi, breakdown_factor,
// breakdown_voltage, breakdown_exponent): currents, resistances, d2mutau and
// breakdown_factor finite and at least 0, the shunt above 0, nNsVth above 0,
// NsVbi above 0, breakdown_voltage below 0.
BishopCell ValidatedBishopCell(double photocurrent, double saturationCurrent, double resistanceSeries,
                               double resistanceShunt, double nNsVth, double d2mutau, double NsVbi,
                               double breakdownFactor, double breakdownVoltage, double breakdownExponent);

// The point of the curve at diode voltage vd, and the derivatives along vd.
struct BishopPoint {
  Real Current;           // A, generated
  Real Voltage;           // V
  Real CurrentSlope;      // di/dvd, S
  Real CurrentCurvature;  // d2i/dvd2, S/V
};

// Outside the domain the terms are not real: EInvalidParameter naming
// diode_voltage.
BishopPoint BishopAt(const BishopCell& c, Real vd);

// The generated current at terminal voltage V, the terminal voltage at which
// the cell carries the generated current I, each solved in extended precision
// and rounded once. EInvalidParameter naming voltage or current where no
// point of the curve has it (a current beyond what the reverse bias carries
// without shunt or breakdown).
double BishopCurrent(const BishopCell& c, double V);
double BishopVoltage(const BishopCell& c, double I);

// The maximum-power point, where dP/dvd = 0 between short and open circuit.
// ENoOpenCircuitVoltage for a cell that never reaches zero current at a
// positive voltage.
struct BishopPowerPoint {
  double Current;
  double Voltage;
  double Power;
};
BishopPowerPoint BishopMaxPower(const BishopCell& c);

}  // namespace ivcurve::pvmodule
