#pragma once

// The measured curve's own figures, taken from the data alone by local fits as
// ASTM E1036 describes them: a straight line through the points near short
// circuit (reached where a point lies within the line's window of 0 V) for Isc, a low-order polynomial of the voltage in the current through
// the points around the current's zero for Voc, and a polynomial of the power
// in the voltage through the points around the largest power for Pmax, Vmp and
// Imp. A figure the curve does not reach (no point at or below 0 V, a current
// that never changes sign, a power largest at the curve's end) is NaN, with
// the reason among Missing.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/sweep.h"

namespace ivcurve {

// The points each local fit takes: those within these shares of the curve's
// scale, and never fewer than their least counts (the nearest ones then).
// The windows are narrow because a lit cell's curve bends exponentially near
// open circuit and around the maximum-power point: on a curve sampled every
// 5 to 20 mV they keep the fits' own error below 1e-4 of each figure
// (tests/fit/measured_figures_test.cpp), while noise is averaged over the
// points within them.
constexpr double ShortCircuitWindowShare = 0.1;   // of Voc (of the largest voltage without one)
constexpr double OpenCircuitWindowShare = 0.02;   // of Voc
constexpr double MaxPowerWindowShare = 0.95;      // the points of at least this share of the largest power
constexpr int MinLocalPoints = 3;
constexpr int MinOpenCircuitPoints = 4;  // two each side of the current's zero, as a rule
constexpr int MinPowerPoints = 5;        // the quartic's, so that a sparse curve is interpolated
constexpr int OpenCircuitDegree = 3;     // I(V) near open circuit
constexpr int MaxPowerDegree = 4;        // P(V) around the maximum-power point

struct MeasuredFigures {
  double Isc = NAN;         // A, generated (positive for a lit cell)
  double Voc = NAN;         // V
  double Pmax = NAN;        // W
  double Vmp = NAN;         // V
  double Imp = NAN;         // A, generated
  double FF = NAN;
  double Jsc = NAN;         // A/cm^2, where the area is known
  double Efficiency = NAN;  // %, where the area and the irradiance are known
  std::vector<std::string> Missing;  // "Voc: ..." for each figure not given, why
};

// The figures of points in the forward convention (a lit cell's current
// negative), in any order; S in cm^2, irradiance in W/m^2.
MeasuredFigures ComputeMeasuredFigures(const std::vector<SweepSample>& points, std::optional<double> S,
                                       std::optional<double> irradiance);

}  // namespace ivcurve
