#include "fit/fit_report.h"

namespace ivcurve {
namespace {

constexpr FittedParameter AllFitted[] = {FittedParameter::Jph, FittedParameter::Rs, FittedParameter::Rsh,
                                         FittedParameter::n, FittedParameter::Jo};
constexpr const char* IntervalSuffix = "_ci95";

std::string ValueLine(const FitResult& result, FittedParameter parameter, const NumberFormatter& format) {
  const ParameterEstimate& e = result.Estimate(parameter);
  const std::string name = FittedParameterName(parameter);
  const std::string line = name + " " + format(e.Value) + "\n";
  return e.Note.empty() ? line : line + "note " + name + ": " + e.Note + "\n";
}

}  // namespace

std::string FitReportText(const FitResult& result, const NumberFormatter& format) {
  std::string text = "S " + format(result.Cell.S) + "\n";
  text += ValueLine(result, FittedParameter::Jph, format);
  text += ValueLine(result, FittedParameter::Rs, format);
  text += ValueLine(result, FittedParameter::Rsh, format);
  text += ValueLine(result, FittedParameter::n, format);
  text += "T " + format(result.Cell.T) + "\n";
  text += ValueLine(result, FittedParameter::Jo, format);
  text += "RMSE " + format(result.Rmse) + "\n";
  if (result.Weighting != Weights::Absolute) {
    text += "weights " + WeightsName(result.Weighting) + "\n";
    text += "RMSE_weighted " + format(result.WeightedRmse) + "\n";
  }
  text += "model " + std::string(SingleDiodeModelName) + "\n";
  if (!result.ModelNote.empty()) text += "note model: " + result.ModelNote + "\n";
  text += "stop " + StopReasonName(result.Stop) + "\n";
  if (!result.HasIntervals) return text + "no intervals: as many points as fitted parameters\n";
  for (const FittedParameter parameter : AllFitted) {
    const ParameterEstimate& e = result.Estimate(parameter);
    if (e.Held) continue;
    text += FittedParameterName(parameter) + IntervalSuffix + " " + format(e.Low) + " " + format(e.High) + "\n";
  }
  return text;
}

}  // namespace ivcurve
