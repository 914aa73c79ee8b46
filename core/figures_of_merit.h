#pragma once

// Figures of merit of one swept curve, from straight lines through the samples
// that bracket short circuit and open circuit.

#include "core/sweep.h"

namespace ivcurve {

struct FiguresOfMerit {
  double Pmax;        // W, the sweep's largest sample power (not interpolated)
  double Isc;         // A, generated current at V = 0 (positive when illuminated)
  double Voc;         // V, open-circuit voltage
  double FF;          // fill factor
  double Efficiency;  // %, against the incident power
  double Roc;         // Ohm, slope resistance at open circuit (negative by convention)
  double Rsc;         // Ohm, slope resistance at short circuit (positive)
};

// The efficiency's incident light: by default 1000 W/m^2 (100 mW/cm^2, the
// standard test condition), of which a cell of area S receives
// IncidentPowerDensity(irradiance) * S.
constexpr double DefaultIrradiance = 1000;  // W/m^2

// irradiance in W/cm^2; the default gives 0.1 exactly as the literal does.
constexpr double IncidentPowerDensityOf(double irradiance) { return irradiance / 10000; }
constexpr double IncidentPowerDensity = IncidentPowerDensityOf(DefaultIrradiance);  // W/cm^2
static_assert(IncidentPowerDensity == 0.1);

// What a sweep that never crossed open circuit gives: the window's error, or
// figures with Voc, FF and Roc undefined (NaN).
enum class MissingOpenCircuit {
  Raise,
  Undefined,
};

// All seven figures, or the error of the first step that faults. A sweep that
// never crossed open circuit raises ENoOpenCircuit instead of a meaningless
// Voc, FF and Roc, or with MissingOpenCircuit::Undefined leaves them NaN, as
// it leaves Isc and Rsc NaN where no pair of samples brackets V = 0 (a range
// that does not hold short circuit). The efficiency is against irradiance in
// W/m^2, finite and positive, else EInvalidParameter.
FiguresOfMerit ComputeFiguresOfMerit(double S, const SweepResult& sweep, double irradiance = DefaultIrradiance,
                                     MissingOpenCircuit missing = MissingOpenCircuit::Raise);

}  // namespace ivcurve
