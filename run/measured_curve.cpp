#include "run/measured_curve.h"

#include <cmath>

#include "fit/curve_start.h"
#include "fit/fit_cell.h"

namespace ivcurve {
namespace {

std::vector<std::string> UnitWarnings(const std::vector<SweepSample>& points) {
  bool largeCurrent = false, largeVoltage = false;
  for (const SweepSample& p : points) {
    largeCurrent = largeCurrent || std::fabs(p.I) > LargestLikelyCurrent;
    largeVoltage = largeVoltage || std::fabs(p.V) > LargestLikelyVoltage;
  }
  std::vector<std::string> warnings;
  if (largeCurrent) {
    warnings.push_back("the file holds currents above 1 kA: if they are not in amperes, give the unit in the "
                       "header, as in 'I (mA)'");
  }
  if (largeVoltage) {
    warnings.push_back("the file holds voltages above 10 kV: if they are not in volts, give the unit in the "
                       "header, as in 'V (mV)'");
  }
  return warnings;
}

}  // namespace

MeasuredCurve ReadMeasuredCurve(std::string_view text, const MeasuredCurveRequest& request) {
  const MeasuredFile file = ReadMeasuredFile(text, request.File);
  const std::size_t distinct = DistinctVoltagePoints(file.Points).size();
  if (distinct < static_cast<std::size_t>(MinDistinctVoltages)) {
    throw EMeasuredCurveError("line " + std::to_string(file.LastLine) + ": the curve ends with " +
                              std::to_string(distinct) + (distinct == 1 ? " distinct voltage" : " distinct voltages") +
                              "; the fit needs at least " + std::to_string(MinDistinctVoltages));
  }
  MeasuredCurve curve;
  curve.ConventionFound = !request.Current;
  curve.Convention = request.Current ? *request.Current : ConventionOfCurve(file.Points);
  curve.Points = CountedForward(file.Points, curve.Convention);
  curve.Warnings = UnitWarnings(file.Points);
  return curve;
}

std::string ConventionSentence(const MeasuredCurve& curve) {
  const bool generated = curve.Convention == CurrentConvention::Generated;
  const std::string reading = generated ? "read as generated current (positive for a lit cell)"
                                        : "read as forward current (negative for a lit cell)";
  if (!curve.ConventionFound) return "the current is " + reading + ", as asked";
  return std::string(generated ? "the current falls with the voltage: " : "the current rises with the voltage: ") +
         reading;
}

}  // namespace ivcurve
