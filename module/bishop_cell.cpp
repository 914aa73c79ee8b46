/*
 * Builds the solver's cell from pvlib's arguments and evaluates points of its curve by diode
 * voltage. BishopCellOf checks the arguments in order, so the first one out of range is the one
 * named. BishopAt derives the current, voltage, power and their slopes from one junction
 * evaluation.
 */
#include "module/bishop_cell.h"

#include <cmath>

#include "core/exact_root.h"

namespace ivcurve::pvmodule {

exact::Cell BishopCellOf(double photocurrent, double saturationCurrent, double resistanceSeries, double resistanceShunt,
                         double nNsVth, double d2mutau, double NsVbi, double breakdownFactor, double breakdownVoltage,
                         double breakdownExponent) {
  // Written as !(...) failures so that a NaN never passes.
  exact::Require(std::isfinite(photocurrent), "photocurrent", photocurrent);
  exact::Require(std::isfinite(saturationCurrent) && saturationCurrent >= 0, "saturation_current", saturationCurrent);
  exact::Require(std::isfinite(resistanceSeries) && resistanceSeries >= 0, "resistance_series", resistanceSeries);
  // Infinity passes here and gives Gsh = 0, a cell without a shunt path.
  exact::Require(resistanceShunt > 0, "resistance_shunt", resistanceShunt);
  exact::Require(std::isfinite(nNsVth) && nNsVth > 0, "nNsVth", nNsVth);
  exact::Require(std::isfinite(d2mutau) && d2mutau >= 0, "d2mutau", d2mutau);
  // Infinity passes here too, and makes the recombination term vanish.
  exact::Require(NsVbi > 0, "NsVbi", NsVbi);
  exact::Require(std::isfinite(breakdownFactor) && breakdownFactor >= 0, "breakdown_factor", breakdownFactor);
  exact::Require(std::isfinite(breakdownVoltage) && breakdownVoltage < 0, "breakdown_voltage", breakdownVoltage);
  exact::Require(std::isfinite(breakdownExponent) && breakdownExponent > 0, "breakdown_exponent", breakdownExponent);
  const exact::Real Gsh = 1 / static_cast<exact::Real>(resistanceShunt);
  exact::Cell c{photocurrent, saturationCurrent, resistanceSeries, Gsh, nNsVth};
  c.D2MuTau = d2mutau;
  c.NsVbi = NsVbi;
  c.Abr = breakdownFactor;
  c.NsVbr = breakdownVoltage;
  c.Mbr = breakdownExponent;
  return exact::ValidatedCell(c);
}

BishopPoint BishopAt(const exact::Cell& c, double vd) {
  const exact::JunctionDomain domain = exact::DomainOf(c);
  // Both limits are excluded, and a NaN fails the comparisons.
  exact::Require(vd > domain.Low && vd < domain.High, "diode_voltage", vd);
  const exact::Junction j = exact::JunctionAt(c, static_cast<exact::Real>(vd));
  BishopPoint p;
  // The junction's current has the opposite sign to pvlib's, so v = vd - i*Rs becomes a sum below:
  // vd 0.6, Rs 0.01 and a junction current of -8 give a Current of 8 and a Voltage of 0.52.
  p.Current = -j.Current;
  p.Voltage = vd + c.Rs * j.Current;
  p.Power = p.Current * p.Voltage;
  p.CurrentSlope = -j.Conductance;
  p.VoltageSlope = 1 + c.Rs * j.Conductance;
  p.CurrentOverVoltage = p.CurrentSlope / p.VoltageSlope;
  p.PowerSlope = p.Current + p.Voltage * p.CurrentOverVoltage;
  // The second derivative of i is -ConductanceSlope, hence the minus sign.
  p.PowerCurvature = 2 * p.CurrentSlope - p.Voltage * j.ConductanceSlope / (p.VoltageSlope * p.VoltageSlope);
  return p;
}

}  // namespace ivcurve::pvmodule
