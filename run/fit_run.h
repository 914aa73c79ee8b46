#pragma once

// The road of one fit that every front end takes: a measured curve, the area,
// temperature and cells in series in, the fitted cell out, refused where it
// reproduces no single-diode cell and warned about where it is unlikely.

#include <string>
#include <vector>

#include "fit/fit_cell.h"

namespace ivcurve {

// A fit whose root mean square error exceeds this share of the curve's current
// scale reproduces no single-diode cell: the current's sign, its unit or its
// columns are wrong. The scale is |Isc| of the fitted cell, or for a dark cell
// (an Isc below DarkShare of the measured current's span) the span.
constexpr double LargestSensibleRmseShare = 0.02;
constexpr double DarkShare = 0.01;
// A, below any instrument's resolution: a curve whose every current is smaller
// holds no current at all (a column of zeros read for the current).
constexpr double SmallestMeasuredCurrent = 1e-18;

// Below this temperature, T was most likely given in degrees Celsius.
constexpr double LowestLikelyTemperature = 100;  // K

// Sunlight of 1000 W/m2 holds about 0.07 A/cm2 of photons a cell could turn
// into current, so a fitted Jph above this most likely comes from currents in
// mA read as amperes, or a wrong area (concentrated light aside).
constexpr double LargestLikelyPhotocurrentDensity = 0.1;  // A/cm2

// Cells have ideality factors of 1 to 2, a few up to 4: a fitted n above this
// most likely comes from voltages in mV read as volts, or a module fitted as
// one cell.
constexpr double LargestLikelyIdeality = 5;

struct CheckedFit {
  FitResult Result;
  std::vector<std::string> Warnings;
};

// FitModule, refused where its result is nonsense: raises EFitError, with the
// checks to make, for an RMSE beyond LargestSensibleRmseShare (of the current
// scale, or under relative and log weights, of each point's own current),
// besides what FitModule raises. Warns of a temperature below LowestLikelyTemperature, and
// of a fitted Jph or n beyond LargestLikelyPhotocurrentDensity or
// LargestLikelyIdeality, each warning with what to check.
CheckedFit FitMeasuredCurve(const std::vector<SweepSample>& points, double S, double T, double Ns = 1,
                            const HeldParameters& held = {}, Weights weights = Weights::Absolute, int diodes = 1,
                            const PhysicalConstants& constants = ToolConstants);

}  // namespace ivcurve
