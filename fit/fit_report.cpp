#include "fit/fit_report.h"

namespace ivcurve {
namespace {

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
  if (result.Diodes == 2) {
    text += ValueLine(result, FittedParameter::n2, format);
    text += ValueLine(result, FittedParameter::Jo2, format);
  }
  text += "RMSE " + format(result.Rmse) + "\n";
  if (result.Weighting != Weights::Absolute) {
    text += "weights " + WeightsName(result.Weighting) + "\n";
    text += "RMSE_weighted " + format(result.WeightedRmse) + "\n";
  }
  text += "model " + std::string(result.ModelNameOf()) + "\n";
  if (!result.ModelNote.empty()) text += "note model: " + result.ModelNote + "\n";
  text += "stop " + StopReasonName(result.Stop) + "\n";
  if (!result.HasIntervals) return text + "no intervals: as many points as fitted parameters\n";
  for (int p = 0; p < FittedCountOf(result.Diodes); ++p) {
    const auto parameter = static_cast<FittedParameter>(p);
    const ParameterEstimate& e = result.Estimate(parameter);
    if (e.Held) continue;
    text += FittedParameterName(parameter) + IntervalSuffix + " " + format(e.Low) + " " + format(e.High) + "\n";
  }
  return text;
}

}  // namespace ivcurve
