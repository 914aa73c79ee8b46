#include "cli/fit_command.h"

#include <iterator>

#include "core/exact_curve.h"
#include "core/field_text.h"
#include "fit/fit_cell.h"
#include "fit/fit_report.h"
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

}  // namespace

void RunFit(const FitRequest& request, std::istream& standardInput, std::ostream& out, FitCurves* curves) {
  const std::string text = ReadWhole(request.Input, standardInput);
  const CellParameters given =
      ParseToolCellParameters(request.Parameters, request.CellsInSeries, request.DecimalSeparator);
  const std::string source = BatchSourceName(request.Input);
  std::vector<MeasuredPoint> points;
  FitResult result;
  try {
    points = ReadMeasuredCurve(text, request.Current);
    result = FitCell(points, given.S, given.T, given.Ns);
  } catch (const EMeasuredCurveError& error) {
    throw EMeasuredCurveError(source + ": " + error.Details().Reason);
  } catch (const EFitError& error) {
    throw EFitError(source + ": " + error.Details().Reason);
  }
  const char separator = request.DecimalSeparator;
  out << FitReportText(result, [separator](double value) { return FormatFieldNumber(value, separator); });
  if (!curves) return;
  for (const MeasuredPoint& point : points) curves->Measured.push_back({point.V, point.I});
  curves->Fitted = ExactCurveOf(result.Cell);
}

}  // namespace ivcurve::cli
