#pragma once

// The road of a measured curve file that every front end takes: the text read
// in whatever layout it has (io/measured_curve_file.h), its current counted
// forward as the model counts it, and warnings about numbers that look like
// the wrong units.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sweep.h"
#include "fit/current_sign.h"
#include "io/measured_curve_file.h"

namespace ivcurve {

// Currents and voltages beyond these in a file of a single cell are more
// likely milliamperes or millivolts read as amperes or volts.
constexpr double LargestLikelyCurrent = 1e3;   // A
constexpr double LargestLikelyVoltage = 1e4;   // V

struct MeasuredCurveRequest {
  MeasuredFileRequest File;
  std::optional<CurrentConvention> Current;  // by default told from the curve's trend
};

struct MeasuredCurve {
  std::vector<SweepSample> Points;  // V, A counted forward, in the file's order
  CurrentConvention Convention;     // how the file counts the current
  bool ConventionFound;             // told from the curve, not given
  std::vector<std::string> Warnings;
};

// The curve of text. Raises EMeasuredCurveError as ReadMeasuredFile does, and
// for a curve of fewer than MinDistinctVoltages distinct voltages.
MeasuredCurve ReadMeasuredCurve(std::string_view text, const MeasuredCurveRequest& request = {});

// How the curve's current was read, as one sentence for the user:
//   "the current falls with the voltage: read as generated current (positive for a lit cell)"
std::string ConventionSentence(const MeasuredCurve& curve);

}  // namespace ivcurve
