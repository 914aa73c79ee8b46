#pragma once

// The road of a measured curve file that every front end takes: the file read
// in whatever layout it has (io/measured_curve_file.h), split into its scans,
// each scan's current counted forward as the model counts it, and warnings
// about numbers that look like the wrong units.

#include <optional>
#include <streambuf>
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

// A voltage that turns back by more than this share of the file's voltage span
// starts another scan (a reverse and a forward scan in one file); smaller
// turns are noise of a measured voltage.
constexpr double ReversalShare = 0.5;

struct MeasuredCurveRequest {
  MeasuredFileRequest File;
  std::optional<CurrentConvention> Current;  // by default told from each curve's trend
};

struct MeasuredCurve {
  std::vector<SweepSample> Points;  // V, A counted forward, in the file's order
  CurrentConvention Convention;     // how the file counts the current
  bool ConventionFound;             // told from the curve, not given
  std::vector<std::string> Warnings;
  std::string Scan;  // the scan's name ("reverse", "scan 2 (forward)"); empty for a file of one curve
};

// A file's curves: one, or one per scan.
struct MeasuredCurves {
  std::vector<MeasuredCurve> Curves;
  MeasuredMetadata Metadata;
  bool AreaFromFile = false;          // densities turned into currents by the file's area
  std::vector<std::string> Warnings;  // the file's: rows dropped
  std::vector<std::string> Notes;     // the file's: lines after the data, columns taken without a header
};

// The curves of the input, in the order their scans first appear. A file
// without a column of scans whose voltage reverses (by more than
// ReversalShare of its span, each part of at least MinDistinctVoltages
// distinct voltages) gives a curve per direction. Raises EMeasuredCurveError
// as ReadMeasuredFile does, and for a curve of fewer than MinDistinctVoltages
// distinct voltages.
MeasuredCurves ReadMeasuredCurves(std::streambuf& input, const MeasuredCurveRequest& request = {});

// The one curve of a file, with the file's warnings and notes among its
// warnings; of a file of several scans, the first, with a warning that says so.
MeasuredCurve ReadMeasuredCurve(std::streambuf& input, const MeasuredCurveRequest& request = {});
MeasuredCurve ReadMeasuredCurve(std::string_view text, const MeasuredCurveRequest& request = {});

// Where the voltage turns back by more than ReversalShare of its span: the
// index of each scan's last point but the last scan's.
std::vector<std::size_t> VoltageReversals(const std::vector<SweepSample>& points);

// Whether a scan's voltage falls, from open circuit towards short circuit, as
// a reverse scan's does.
bool IsReverseScan(const std::vector<SweepSample>& points);

// How the curve's current was read, as one sentence for the user:
//   "the current falls with the voltage: read as generated current (positive for a lit cell)"
std::string ConventionSentence(const MeasuredCurve& curve);

}  // namespace ivcurve
