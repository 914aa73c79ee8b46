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
  double Efficiency;  // %, against IncidentPowerDensity
  double Roc;         // Ohm, slope resistance at open circuit (negative by convention)
  double Rsc;         // Ohm, slope resistance at short circuit (positive)
};

constexpr double IncidentPowerDensity = 0.1;  // W/cm^2

// All seven figures, or the error of the first step that faults. A sweep that
// never crossed open circuit raises ENoOpenCircuit instead of a meaningless
// Voc, FF and Roc.
FiguresOfMerit ComputeFiguresOfMerit(double S, const SweepResult& sweep);

}  // namespace ivcurve
