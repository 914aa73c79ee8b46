#pragma once

// pvlib's Bishop cell (Bishop 1988, with PVsyst's recombination term) in the
// exact solver's terms: the general cell of core/junction.h with one diode,
// pvlib's arguments by pvlib's names. In pvlib's sign (the generated current
// i = -h(vd), positive for a lit cell):
//   i(vd) = Iph - I0*(exp(vd/nNsVth) - 1) - vd/Rsh
//           - Iph*d2mutau/(NsVbi - vd)                     (recombination)
//           - a*(vd/Rsh)*(1 - vd/Vbr)^(-m)                  (breakdown)
//   v(vd) = vd - i*Rs.
// ExactCurrent, ExactVoltage and ComputeExactFigures of the cell solve it.

#include "core/junction.h"

namespace ivcurve::pvmodule {

// The cell, or EInvalidParameter naming the argument outside the domain:
// photocurrent, saturation_current, resistance_series, resistance_shunt,
// nNsVth, d2mutau, NsVbi, breakdown_factor, breakdown_voltage,
// breakdown_exponent (then the solver's own check, by its members' names).
exact::Cell BishopCellOf(double photocurrent, double saturationCurrent, double resistanceSeries, double resistanceShunt,
                         double nNsVth, double d2mutau, double NsVbi, double breakdownFactor, double breakdownVoltage,
                         double breakdownExponent);

// A point of bishop88 at diode voltage vd, in pvlib's sign, with the
// derivatives pvlib's gradients=True gives: di/dvd, dv/dvd, di/dv, dp/dv and
// d(dp/dv)/dvd = 2*di/dvd + v*(d2i/dvd2)/(dv/dvd)^2 (as dv/dvd + Rs*di/dvd = 1).
// EInvalidParameter naming diode_voltage outside the terms' domain.
struct BishopPoint {
  exact::Real Current, Voltage, Power;
  exact::Real CurrentSlope, VoltageSlope, CurrentOverVoltage, PowerSlope, PowerCurvature;
};
BishopPoint BishopAt(const exact::Cell& c, double vd);

}  // namespace ivcurve::pvmodule
