#pragma once

// Where the fit starts: read off the measured curve itself, so that the user
// need not guess.
//
// The features are those of any I-V curve: the short-circuit current and the
// slope there (which gives the shunt), the open-circuit voltage and the slope
// there (which bounds Rs from above), and the maximum power point. From them
// the analytic five-point extraction of Phang, Chan and Phillips (Electronics
// Letters 20, 1984, 406) gives n, I0, Rs, Iph and Rsh; a value it cannot give
// (a log of a negative number on a badly sampled curve) falls back to a
// plausible one, since the start needs only to be near the answer.

#include <optional>
#include <vector>

#include "fit/levenberg_marquardt.h"
#include "core/sweep.h"

namespace ivcurve {

struct CurveFeatures {
  double Isc;         // A, generated current (-I) at V = 0, extrapolated if the curve starts later
  double Voc;         // V, where the current crosses zero, extrapolated if the curve ends before
  double Vmp;         // V, measured point of largest delivered power
  double Imp;         // A, its generated current
  double ShortCircuitSlope;  // S, dI/dV at V = 0 (the shunt's conductance plus the diode's)
  double OpenCircuitSlope;   // S, dI/dV at Voc (1/(Rs + 1/g))
};

// The features of the points, sorted by voltage with repeated voltages
// averaged. Empty for a curve without a lit part: no negative current below
// a positive one, or nothing below open circuit to take Isc from.
std::optional<CurveFeatures> FindCurveFeatures(const std::vector<SweepSample>& points);

// The start from the features at temperature T, in fit coordinates.
FitVector StartFromFeatures(const CurveFeatures& features, double T);

// The points sorted by voltage, the currents of equal voltages averaged.
// Points already in ascending order are read as they are, without a copy.
std::vector<SweepSample> DistinctVoltagePoints(const std::vector<SweepSample>& points);

}  // namespace ivcurve
