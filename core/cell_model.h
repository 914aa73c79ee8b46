#pragma once

// The model of an illuminated solar cell: the single diode of the window's
// fields, and the further terms of the exact solver (core/junction.h).
//
// Units: areas in cm^2, current densities in A/cm^2, currents in A, voltages
// in V, resistances in Ohm, temperature in K. A current is positive when it
// flows forward through the diode, so an illuminated cell at short circuit
// carries about -Iph and delivers the power -I * V.

#include <limits>
#include <string_view>

namespace ivcurve {

// Four-digit values on purpose: the figures the tool has always shown depend on them.
constexpr double ElementaryCharge = 1.602e-19;   // C
constexpr double BoltzmannConstant = 1.381e-23;  // J/K

// The constants a thermal voltage is formed with.
struct PhysicalConstants {
  double Boltzmann;  // J/K
  double Charge;     // C
};
// The tool's four-digit constants, the default and the window's always.
constexpr PhysicalConstants ToolConstants{BoltzmannConstant, ElementaryCharge};
// The exact SI values (CODATA 2018), which other cell models use, so that
// their parameters carry over.
constexpr PhysicalConstants CodataConstants{1.380649e-23, 1.602176634e-19};

// The defaults of the terms beyond the single diode, per cell.
constexpr double DefaultSecondIdeality = 2;
constexpr double DefaultBreakdownVoltage = -5.5;  // V
constexpr double DefaultBreakdownExponent = 3.28;

struct CellParameters {
  double S;    // cell area, cm^2
  double Jph;  // photocurrent density, A/cm^2
  double Rs;   // series resistance, Ohm
  double Rsh;  // shunt resistance, Ohm
  double n;    // diode ideality factor
  double T;    // cell temperature, K
  double Jo;   // diode saturation current density, A/cm^2
  double Ns = 1;  // cells in series: a module of Ns equal cells, each of area S
  // The exact solver's further terms (core/junction.h), each off by default.
  double Jo2 = 0;                           // second diode's saturation current density, A/cm^2
  double n2 = DefaultSecondIdeality;        // second diode's ideality factor
  double d2mutau = 0;                       // recombination: diffusion length squared over mobility-lifetime, V
  double Vbi = std::numeric_limits<double>::infinity();  // built-in voltage per cell, V
  double abr = 0;                           // reverse-breakdown factor
  double Vbr = DefaultBreakdownVoltage;     // breakdown voltage per cell, V
  double mbr = DefaultBreakdownExponent;    // breakdown exponent
  PhysicalConstants Constants = ToolConstants;
};

// The field that turns on a term beyond the single diode ("Jo2", "d2mutau",
// "abr") or, as "constants", other constants than the tool's: what only the
// exact solver models. Empty for a single-diode cell with the tool's constants.
std::string_view ExactOnlyField(const CellParameters& params);

// The most cells in series a module may have: far more than any module, few
// enough that n*Ns is exact in extended precision (11 bits beside n's 53).
constexpr double MaxCellsInSeries = 2048;

// What Ns may be, in the words of the error that refuses another value.
inline constexpr const char* CellsInSeriesDomain = "a whole number of cells from 1 to 2048";

// Whether Ns is a whole number of cells from 1 to MaxCellsInSeries.
constexpr bool IsCellsInSeries(double Ns) {
  return Ns >= 1 && Ns <= MaxCellsInSeries && Ns == static_cast<double>(static_cast<long long>(Ns));
}

// The model current at voltage V when the cell carries the trial current I:
//   (exp(x) - 1) * Jo*S - Jph*S + (V - I*Rs) / Rsh,  x = (V - I*Rs) * q / (n*Ns) / k / T
// (n*Ns is exact for a single cell, so a cell's x is that of the plain model).
// evaluated step by step in extended precision; the cell's current is its
// fixed point. Raises the fault-table errors where the arithmetic faults.
double ModelCurrent(const CellParameters& params, double V, double I);

// The exponent x of ModelCurrent, computed exactly as ModelCurrent computes it,
// so a caller can tell before an evaluation whether it would overflow.
double JunctionExponent(const CellParameters& params, double V, double I);

// ModelCurrent's steps after its exponential, with exponential in place of
// GuardedExp(x): ModelCurrent(params, V, I) is ModelCurrentFrom(params, V, I,
// GuardedExp(JunctionExponent(params, V, I))), bit for bit.
double ModelCurrentFrom(const CellParameters& params, double V, double I, long double exponential);

// -I * V, the power the cell delivers, in W.
double DeliveredPower(double V, double I);

// x at or above this (decided by the upper 32 bits of x) overflows: the math
// error is reported and +infinity returned, a little before exp itself would.
constexpr double GuardedExpOverflowStart = 709.7822265625;
// x at or below this underflows to 0 without a report.
constexpr double GuardedExpUnderflowStart = -708.39599609375;

// Whether GuardedExp(x) overflows, that is reports and returns +infinity.
bool ExpOverflows(double x);

// e^x in extended precision with the range behaviour above.
long double GuardedExp(double x);

}  // namespace ivcurve
