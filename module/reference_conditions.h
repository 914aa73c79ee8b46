#pragma once

// A module's cell at an effective irradiance and a cell temperature, from the
// reference parameters of the De Soto model (De Soto, Klein, Beckman 2006),
// of the CEC model (Dobos 2012: De Soto with the temperature coefficient of
// the photocurrent adjusted) or of the PVsyst model (Mermoud and Lejeune
// 2010: the ideality factor varying with temperature, the shunt with the
// irradiance). Each formula is evaluated in extended precision and rounded
// once.
//
// Worked example (De Soto, the reference parameters fitted to Vmp 31.0 V,
// Imp 8.71 A, Voc 38.3 V, Isc 9.43 A): alpha_sc 0.005658 A/K, a_ref 1.59128 V,
// I_L_ref 9.45232 A, I_o_ref 3.22460e-10 A, R_sh_ref 125.798 Ohm, R_s 0.297814
// Ohm at 800 W/m^2 and 45 degC give photocurrent 7.652384 A, saturation
// current 7.5740734e-09 A, R_s 0.297814 Ohm, R_sh 157.2475 Ohm and nNsVth
// 1.6980236 V.

#include <cmath>

#include "core/cell_model.h"
#include "core/exact_root.h"

namespace ivcurve::pvmodule {

// Boltzmann's constant over the elementary charge, both exact in the SI since
// 2019, in eV/K.
constexpr exact::Real BoltzmannOverCharge =
    static_cast<exact::Real>(CodataConstants.Boltzmann) / CodataConstants.Charge;
// The Celsius zero, K.
constexpr exact::Real ZeroCelsius = 273.15L;

// A temperature in degC that is finite and above absolute zero, compared as
// given: -273.15 is absolute zero.
inline bool AboveAbsoluteZero(double celsius) {
  return std::isfinite(celsius) && celsius > -static_cast<double>(ZeroCelsius);
}
// Silicon's band gap at the reference temperature (eV) and its relative change
// per kelvin, the models' defaults.
constexpr double SiliconBandGap = 1.121;
constexpr double SiliconBandGapSlope = -0.0002677;  // 1/K
constexpr double ReferenceIrradiance = 1000;      // W/m^2
constexpr double ReferenceTemperature = 25;       // degC
// The PVsyst shunt's exponential irradiance dependence, its default exponent.
constexpr double PvsystShuntExponent = 5.5;

// The single-diode cell in the models' terms: currents in A, resistances in
// Ohm, nNsVth the modified ideality factor n*Ns*k*T/q in V.
struct ModuleCell {
  double Photocurrent;
  double SaturationCurrent;
  double SeriesResistance;
  double ShuntResistance;  // +infinity without light in De Soto's model
  double NNsVth;
};

// The De Soto model's reference parameters; Adjust (in %) makes them the CEC
// model's: the photocurrent's temperature coefficient is alpha_sc*(1 - Adjust/100).
struct DeSotoReference {
  double AlphaSc;  // A/K
  double ARef;     // V, nNsVth at the reference
  double ILRef;    // A
  double IoRef;    // A
  double RshRef;   // Ohm
  double Rs;       // Ohm
  double Adjust = 0;
  double EgRef = SiliconBandGap;
  double DEgDT = SiliconBandGapSlope;
  double IrradRef = ReferenceIrradiance;
  double TempRef = ReferenceTemperature;
};

// The PVsyst model's reference parameters.
struct PvsystReference {
  double AlphaSc;   // A/K
  double GammaRef;  // diode ideality factor at the reference
  double MuGamma;   // 1/K, its change with temperature
  double ILRef;     // A
  double IoRef;     // A
  double RshRef;    // Ohm, at the reference irradiance
  double Rsh0;      // Ohm, in the dark
  double Rs;        // Ohm
  double CellsInSeries;
  double RshExp = PvsystShuntExponent;
  double EgRef = SiliconBandGap;
  double IrradRef = ReferenceIrradiance;
  double TempRef = ReferenceTemperature;
};

// The cell at effective irradiance (W/m^2, at least 0) and cell temperature
// (degC, above absolute zero). Raises EInvalidParameter naming the parameter
// (by the models' names: alpha_sc, a_ref, I_L_ref...) that is out of its
// domain: not finite, a negative current, resistance or irradiance, a
// temperature at or below absolute zero.
ModuleCell DeSotoCell(const DeSotoReference& reference, double irradiance, double cellTemperature);
ModuleCell PvsystCell(const PvsystReference& reference, double irradiance, double cellTemperature);

// The cell in the exact solver's terms, checked: EInvalidParameter names
// photocurrent, saturation_current, resistance_series, resistance_shunt or
// nNsVth outside the solver's domain.
exact::Cell ExactCellOf(const ModuleCell& cell);

}  // namespace ivcurve::pvmodule
