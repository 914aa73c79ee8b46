/*
 * Moves a module's reference parameters to a working irradiance and temperature and hands the
 * resulting cell to the exact solver. Both model functions go the same way: check every parameter
 * under the name its caller knows, turn the conditions into an irradiance ratio and kelvins, scale
 * by the temperature step, and narrow the extended-precision results to double. They share the
 * saturation current's temperature law and keep no state between calls. ExactCellOf is a separate
 * last step that checks the finished cell, whichever model made it.
 */
#include "module/reference_conditions.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ivcurve::pvmodule {
namespace {

using exact::Real;

void RequireFinite(double value, const char* name) { exact::Require(std::isfinite(value), name, value); }

void RequireAtLeastZero(double value, const char* name) {
  exact::Require(std::isfinite(value) && value >= 0, name, value);
}

void RequirePositive(double value, const char* name) { exact::Require(std::isfinite(value) && value > 0, name, value); }

// The conditions in kelvin, checked.
struct Conditions {
  Real IrradianceRatio;  // effective over reference irradiance
  Real CellKelvin;
  Real ReferenceKelvin;
};

// Zero irradiance is allowed, but the reference irradiance is a divisor and must be positive.
// Temperatures are checked in degC, so an error shows the caller's own number. 800 W/m^2 and 45
// degC against 1000 and 25 give 0.8, 318.15 K and 298.15 K.
Conditions ConditionsOf(double irradiance, double cellTemperature, double irradRef, double tempRef) {
  RequireAtLeastZero(irradiance, "effective_irradiance");
  RequirePositive(irradRef, "irrad_ref");
  exact::Require(AboveAbsoluteZero(cellTemperature), "temp_cell", cellTemperature);
  exact::Require(AboveAbsoluteZero(tempRef), "temp_ref", tempRef);
  return Conditions{static_cast<Real>(irradiance) / irradRef, cellTemperature + ZeroCelsius, tempRef + ZeroCelsius};
}

// The saturation current's temperature dependence, with the band-gap energy
// over the thermal energy taken at each temperature: (T/Tref)^3 *
// exp(gapOverKRef/Tref - gapOverK/T).
Real SaturationRatio(const Conditions& c, Real gapOverKRef, Real gapOverK) {
  const Real ratio = c.CellKelvin / c.ReferenceKelvin;
  return ratio * ratio * ratio * std::exp(gapOverKRef / c.ReferenceKelvin - gapOverK / c.CellKelvin);
}

}  // namespace

ModuleCell DeSotoCell(const DeSotoReference& r, double irradiance, double cellTemperature) {
  RequireFinite(r.AlphaSc, "alpha_sc");
  RequirePositive(r.ARef, "a_ref");
  RequireAtLeastZero(r.ILRef, "I_L_ref");
  RequireAtLeastZero(r.IoRef, "I_o_ref");
  // Only the sign is tested, so an infinite shunt resistance, meaning no shunt path, is accepted;
  // NaN fails the comparison.
  exact::Require(r.RshRef > 0, "R_sh_ref", r.RshRef);
  RequireAtLeastZero(r.Rs, "R_s");
  RequireFinite(r.Adjust, "Adjust");
  RequireFinite(r.EgRef, "EgRef");
  RequireFinite(r.DEgDT, "dEgdT");
  const Conditions c = ConditionsOf(irradiance, cellTemperature, r.IrradRef, r.TempRef);
  const Real step = c.CellKelvin - c.ReferenceKelvin;
  // The gap moves linearly with the step: 1.121 eV at 20 K above the reference becomes 1.121 * (1
  // - 0.0002677 * 20) = 1.1150 eV.
  const Real gap = r.EgRef * (1 + r.DEgDT * step);
  const Real alpha = r.AlphaSc * (1 - static_cast<Real>(r.Adjust) / 100);
  ModuleCell cell;
  cell.NNsVth = exact::Narrowed(r.ARef * (c.CellKelvin / c.ReferenceKelvin));
  cell.Photocurrent = exact::Narrowed(c.IrradianceRatio * (r.ILRef + alpha * step));
  cell.SaturationCurrent =
      exact::Narrowed(r.IoRef * SaturationRatio(c, r.EgRef / BoltzmannOverCharge, gap / BoltzmannOverCharge));
  // Without light the shunt conducts nothing.
  cell.ShuntResistance = c.IrradianceRatio == 0 ? std::numeric_limits<double>::infinity()
                                                : static_cast<double>(r.RshRef / c.IrradianceRatio);
  cell.SeriesResistance = r.Rs;
  return cell;
}

ModuleCell PvsystCell(const PvsystReference& r, double irradiance, double cellTemperature) {
  RequireFinite(r.AlphaSc, "alpha_sc");
  RequirePositive(r.GammaRef, "gamma_ref");
  RequireFinite(r.MuGamma, "mu_gamma");
  RequireAtLeastZero(r.ILRef, "I_L_ref");
  RequireAtLeastZero(r.IoRef, "I_o_ref");
  RequirePositive(r.RshRef, "R_sh_ref");
  RequirePositive(r.Rsh0, "R_sh_0");
  RequireAtLeastZero(r.Rs, "R_s");
  RequirePositive(r.CellsInSeries, "cells_in_series");
  RequirePositive(r.RshExp, "R_sh_exp");
  RequireFinite(r.EgRef, "EgRef");
  const Conditions c = ConditionsOf(irradiance, cellTemperature, r.IrradRef, r.TempRef);
  const Real step = c.CellKelvin - c.ReferenceKelvin;
  const Real gamma = r.GammaRef + r.MuGamma * step;
  // This can only be tested once the step is known: gamma_ref 1.0 with mu_gamma -0.01 turns
  // negative more than 100 K above the reference. A zero gamma would also divide by zero in the
  // gap term below.
  exact::Require(gamma > 0, "mu_gamma", r.MuGamma);
  ModuleCell cell;
  cell.NNsVth = exact::Narrowed(gamma * BoltzmannOverCharge * r.CellsInSeries * c.CellKelvin);
  cell.Photocurrent = exact::Narrowed(c.IrradianceRatio * (r.ILRef + r.AlphaSc * step));
  // The gap stays constant here, and gamma at the cell temperature serves both terms, so the ratio
  // is 1 at the reference temperature.
  const Real gapOverK = r.EgRef / (BoltzmannOverCharge * gamma);
  cell.SaturationCurrent = exact::Narrowed(r.IoRef * SaturationRatio(c, gapOverK, gapOverK));
  // The shunt falls from R_sh_0 in the dark towards its base value in strong
  // light, through R_sh_ref at the reference irradiance.
  const Real fading = std::exp(-static_cast<Real>(r.RshExp));
  // Solves the curve for its floor: R_sh_ref 400, R_sh_0 1600 and exponent 5.5 give about 395.1.
  // The clamp keeps the floor from going negative when R_sh_ref is below R_sh_0 * fading; the
  // curve then no longer passes through R_sh_ref.
  const Real base = std::max<Real>((r.RshRef - r.Rsh0 * fading) / (1 - fading), 0);
  cell.ShuntResistance = exact::Narrowed(base + (r.Rsh0 - base) * std::exp(-r.RshExp * c.IrradianceRatio));
  cell.SeriesResistance = r.Rs;
  return cell;
}

exact::Cell ExactCellOf(const ModuleCell& cell) {
  // Checked here by the models' names; the solver's own check then passes.
  RequireFinite(cell.Photocurrent, "photocurrent");
  RequireAtLeastZero(cell.SaturationCurrent, "saturation_current");
  RequireAtLeastZero(cell.SeriesResistance, "resistance_series");
  // Infinity passes and becomes a shunt conductance of 0 below, which is how De Soto's dark cell
  // reaches the solver.
  exact::Require(cell.ShuntResistance > 0, "resistance_shunt", cell.ShuntResistance);
  RequirePositive(cell.NNsVth, "nNsVth");
  // The further terms are off: these checks are the solver's whole domain.
  return exact::Cell{cell.Photocurrent, cell.SaturationCurrent, cell.SeriesResistance,
                     1 / static_cast<exact::Real>(cell.ShuntResistance), cell.NNsVth};
}

}  // namespace ivcurve::pvmodule
