#include "run/field_fit.h"

#include <limits>

#include "core/field_text.h"
#include "fit/fit_report.h"

namespace ivcurve {

namespace {

constexpr double NoShunt = std::numeric_limits<double>::infinity();  // Ohm

}  // namespace

FieldFit FitToFields(const std::vector<SweepSample>& points, std::string_view sText, std::string_view tText,
                     char separator, const FittedFieldShowsWhole& showsWhole) {
  const double S = ParseFieldNumber(sText, separator);
  const double T = ParseFieldNumber(tText, separator);
  CheckedFit fit = FitMeasuredCurve(points, S, T);
  FieldFit result;
  for (int i = 0; i < FittedParameterCount; ++i) {
    const double value = fit.Result.Estimates[i].Value;
    const auto field = static_cast<FittedParameter>(i);
    result.Texts[i] = FieldTextShownWhole(value == NoShunt ? LargestFieldNumber : value, separator,
                                          [&](std::string_view text) { return showsWhole(field, text); });
  }
  result.Report =
      FitReportText(fit.Result, [separator](double value) { return FormatFieldNumber(value, separator); });
  result.Warnings = std::move(fit.Warnings);
  return result;
}

}  // namespace ivcurve
