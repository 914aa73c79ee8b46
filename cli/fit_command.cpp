#include "cli/fit_command.h"

#include <iterator>

#include "core/exact_curve.h"
#include "core/field_text.h"
#include "fit/fit_cell.h"
#include "fit/fit_report.h"
#include "io/json_text.h"
#include "run/fit_run.h"
#include "run/measured_curve.h"
#include "batch/batch_input.h"
#include "run/tool_cell.h"

namespace ivcurve::cli {
namespace {

std::string ReadWhole(const std::string& input, std::istream& standardInput) {
  BatchInput source(input, standardInput);
  std::string text;
  std::istreambuf_iterator<char> next(&source.Buffer());
  for (const std::istreambuf_iterator<char> end; next != end; ++next) {
    if (text.size() == MaxMeasuredCurveBytes) {
      throw BatchFileError(BatchSourceName(input) + " is larger than " +
                           std::to_string(MaxMeasuredCurveBytes / (1024 * 1024)) + " MiB");
    }
    text.push_back(*next);
  }
  return text;
}

// The fitted cell's curve for the chart. A fit that holds at the measured
// voltages may still overflow further along the sweep (a steep diode, no
// series resistance): the chart then shows the curve up to there.
std::vector<SweepSample> ExactCurveOf(const CellParameters& cell) {
  std::vector<SweepSample> curve;
  try {
    TraceExactCurve(cell, SweepVoltages(), [&](double V, double I) { curve.push_back({V, I}); });
  } catch (const Exception&) {
  }
  return curve;
}

std::string FitJson(const FitResult& fit, CurrentConvention convention) {
  std::string json = "{";
  for (int i = 0; i < SingleDiodeFieldCount; ++i) {
    json += JsonString(CellFieldRows[i].Name) + ":" + JsonNumber(fit.Cell.*CellFieldRows[i].Member) + ",";
  }
  json += "\"RMSE\":" + JsonNumber(fit.Rmse) + ",\"ci95\":{";
  std::string notes;
  for (int p = 0; p < FittedParameterCount; ++p) {
    const ParameterEstimate& e = fit.Estimates[p];
    const std::string name = JsonString(FittedParameterName(static_cast<FittedParameter>(p)));
    json += (p == 0 ? "" : ",") + name + ":[" + JsonNumber(e.Low) + "," + JsonNumber(e.High) + "]";
    if (!e.Note.empty()) notes += (notes.empty() ? "" : ",") + name + ":" + JsonString(e.Note);
  }
  return json + "},\"notes\":{" + notes + "},\"current\":" + JsonString(ConventionName(convention)) + "}\n";
}

}  // namespace

FittedFile FitFile(const FitRequest& request, const CellParameters& given, std::istream& standardInput,
                   std::vector<std::string>& warnings) {
  const std::string text = ReadWhole(request.Input, standardInput);
  FittedFile fitted;
  fitted.Curve = ReadMeasuredCurve(text, {{request.Columns, given.S}, request.Current});
  warnings.insert(warnings.end(), fitted.Curve.Warnings.begin(), fitted.Curve.Warnings.end());
  try {
    fitted.Fit = FitMeasuredCurve(fitted.Curve.Points, given.S, given.T, given.Ns, request.Held);
  } catch (const EFitError& error) {
    throw EFitError(error.Details().Reason + " (" + ConventionSentence(fitted.Curve) +
                    "; --measured-current=forward|generated sets the sign, --columns=V_NAME,I_NAME the columns)");
  }
  warnings.insert(warnings.end(), fitted.Fit.Warnings.begin(), fitted.Fit.Warnings.end());
  return fitted;
}

std::string ConventionName(CurrentConvention convention) {
  return convention == CurrentConvention::Generated ? "generated" : "forward";
}

void RunFit(const FitRequest& request, std::istream& standardInput, std::ostream& out, std::ostream& err,
            FitCurves* curves) {
  const CellParameters given =
      ParseToolCellParameters(request.Parameters, request.ToolFields, request.DecimalSeparator);
  const std::string source = BatchSourceName(request.Input);
  std::vector<std::string> warnings;
  const auto printWarnings = [&] {
    for (const std::string& warning : warnings) err << source << ": warning: " << warning << '\n';
  };
  FittedFile fitted;
  try {
    fitted = FitFile(request, given, standardInput, warnings);
  } catch (const EMeasuredCurveError& error) {
    printWarnings();
    throw EMeasuredCurveError(source + ": " + error.Details().Reason);
  } catch (const EFitError& error) {
    printWarnings();
    throw EFitError(source + ": " + error.Details().Reason);
  }
  printWarnings();
  const MeasuredCurve& curve = fitted.Curve;
  const CheckedFit& fit = fitted.Fit;
  const char separator = request.DecimalSeparator;
  if (request.Json) {
    out << FitJson(fit.Result, curve.Convention);
  } else {
    out << FitReportText(fit.Result, [separator](double value) { return FormatFieldNumber(value, separator); });
    out << "current " << ConventionName(curve.Convention) << '\n';
  }
  if (!curves) return;
  curves->Measured = curve.Points;
  curves->Fitted = ExactCurveOf(fit.Result.Cell);
}

}  // namespace ivcurve::cli
