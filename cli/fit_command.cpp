/*
 * Reads one input of measured current-voltage points, then either fits a cell model to its curves
 * or computes figures straight from the points, and writes text, CSV or JSON. RunFit and
 * RunMeasured both parse the given cell parameters first; ReadFitFile then merges these with the
 * input's metadata into a FileCurves, which every later step only reads. Input with several curves
 * becomes table rows through FileRows, while a single fit gets its own report. Results go to the
 * output stream, warnings and notes to the error stream. RunFit can also fill a FitCurves, the
 * input FitPictureOf needs for a chart.
 */
#include "cli/fit_command.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "batch/batch_input.h"
#include "cli/command_line.h"
#include "cli/fit_rows.h"
#include "core/exact_curve.h"
#include "core/field_text.h"
#include "fit/fit_report.h"
#include "io/json_text.h"
#include "run/measured_curve_figures.h"
#include "run/tool_cell.h"

namespace ivcurve::cli {
namespace {

// The fitted cell's curve for the chart. A fit that holds at the measured
// voltages may still overflow further along the sweep (a steep diode, no
// series resistance): the chart then shows the curve up to there.
std::vector<SweepSample> ExactCurveOf(const CellParameters& cell) {
  // Declared outside the try, so the samples pushed before an exception are still returned; the
  // result is empty if the first voltage already fails.
  std::vector<SweepSample> curve;
  try {
    TraceExactCurve(cell, SweepVoltages(), [&](double V, double I) { curve.push_back({V, I}); });
  } catch (const Exception&) {
  }
  return curve;
}

std::string FromFileJson(const std::vector<FileValue>& values) {
  std::string json;
  for (const FileValue& value : values) json += (json.empty() ? "" : ",") + JsonString(value.Name) + ":" + JsonString(value.Source);
  return "{" + json + "}";
}

// Builds the object by hand on one line. Numbers go through JsonNumber, so the decimal separator
// of the request never reaches the JSON.
std::string FitJson(const FitResult& fit, CurrentConvention convention, const MeasuredFigures& measured,
                    const std::vector<FileValue>& fromFile) {
  std::string json = "{";
  for (int i = 0; i < ReportedFieldCountOf(fit.Diodes); ++i) {
    json += JsonString(CellFieldRows[i].Name) + ":" + JsonNumber(fit.Cell.*CellFieldRows[i].Member) + ",";
  }
  json += "\"RMSE\":" + JsonNumber(fit.Rmse) + ",";
  if (fit.Weighting != Weights::Absolute) {
    json += "\"weights\":" + JsonString(WeightsName(fit.Weighting)) + ",\"RMSE_weighted\":" +
            JsonNumber(fit.WeightedRmse) + ",";
  }
  json += "\"model\":" + JsonString(fit.ModelNameOf()) + ",\"stop\":" + JsonString(StopReasonName(fit.Stop)) +
          ",\"ci95\":{";
  // Notes are gathered while ci95 is being written and appended once that object is closed. Their
  // comma depends on whether notes is empty, not on p, because parameters without a note are
  // skipped: if only p = 2 has one, it must not start with a comma.
  std::string notes;
  for (int p = 0; p < FittedCountOf(fit.Diodes); ++p) {
    const ParameterEstimate& e = fit.Estimates[p];
    // p indexes Estimates and is cast to FittedParameter, so both must keep the same order or
    // intervals appear under the wrong names.
    const std::string name = JsonString(FittedParameterName(static_cast<FittedParameter>(p)));
    json += (p == 0 ? "" : ",") + name + ":[" + JsonNumber(e.Low) + "," + JsonNumber(e.High) + "]";
    if (!e.Note.empty()) notes += (notes.empty() ? "" : ",") + name + ":" + JsonString(e.Note);
  }
  if (!fit.ModelNote.empty()) notes += (notes.empty() ? "" : ",") + JsonString("model") + ":" + JsonString(fit.ModelNote);
  return json + "},\"notes\":{" + notes + "},\"current\":" + JsonString(ConventionName(convention)) +
         ",\"measured\":{" + MeasuredFiguresJson(measured) + "},\"from_file\":" + FromFileJson(fromFile) + "}\n";
}

std::string FromFileText(const std::vector<FileValue>& values) {
  std::string text;
  for (const FileValue& value : values) text += "from_file " + value.Name + " " + value.Source + "\n";
  return text;
}

std::string SourceOf(const MetadataValue& value) { return "line " + std::to_string(value.Line) + ": " + value.Text; }

// Reads the file and prints its warnings and notes, each prefixed by its name;
// the reader's errors get the name too.
FileCurves ReadAndReport(const FitRequest& request, const CellParameters& given, std::istream& standardInput,
                         std::ostream& err) {
  const std::string source = BatchSourceName(request.Input);
  std::vector<std::string> warnings, notes;
  // Captures both vectors by reference, so it prints what they hold when it is called, not when it
  // is defined.
  const auto print = [&] {
    for (const std::string& warning : warnings) err << source << ": warning: " << warning << '\n';
    for (const std::string& note : notes) err << source << ": note: " << note << '\n';
  };
  try {
    FileCurves file = ReadFitFile(request, given, standardInput, warnings, notes);
    print();
    return file;
  } catch (const EMeasuredCurveError& error) {
    print();
    throw EMeasuredCurveError(source + ": " + error.Details().Reason);
  }
}

}  // namespace

FileCurves ReadFitFile(const FitRequest& request, const CellParameters& given, std::istream& standardInput,
                       std::vector<std::string>& warnings, std::vector<std::string>& notes) {
  // A sweep takes any area and temperature the window does; a measured curve
  // has a real cell's, and a negative area would turn its current's sign.
  if (request.AreaGiven && !(std::isfinite(given.S) && given.S > 0)) {
    throw UsageError("--S takes the measured cell's area, a positive number of cm2, not " +
                     Quoted(FormatFieldNumber(given.S, request.DecimalSeparator)));
  }
  if (request.TemperatureGiven && !(std::isfinite(given.T) && given.T > 0)) {
    throw UsageError("--T takes the measured cell's temperature, a positive number of K, not " +
                     Quoted(FormatFieldNumber(given.T, request.DecimalSeparator)));
  }
  // The input is read only after the argument checks above, so a bad --S or --T fails before
  // standard input is consumed.
  BatchInput input(request.Input, standardInput);
  MeasuredCurveRequest read{{request.Columns, {}, request.By}, request.Current};
  // given.S holds a number even when no area was given, so it is passed to the reader only under
  // AreaGiven.
  if (request.AreaGiven) read.File.S = given.S;
  FileCurves file;
  file.Read = ReadMeasuredCurves(input.Buffer(), read);
  file.Given = given;
  const MeasuredMetadata& metadata = file.Read.Metadata;
  // An argument wins over the file's metadata, which wins over the value already in given. With
  // --S=4 and 5 in the file, S stays 4 and FromFile gets no entry. AreaKnown stays false when
  // neither source gives an area, which marks Given.S as a mere fallback.
  file.AreaKnown = request.AreaGiven;
  if (!request.AreaGiven && metadata.Area) {
    file.Given.S = metadata.Area->Value;
    file.AreaKnown = true;
    file.FromFile.push_back({"S", SourceOf(*metadata.Area)});
  }
  if (!request.TemperatureGiven && metadata.Temperature) {
    file.Given.T = metadata.Temperature->Value;
    file.FromFile.push_back({"T", SourceOf(*metadata.Temperature)});
  }
  // Same precedence as above, but without a fallback: the irradiance stays empty if neither source
  // has it.
  file.Irradiance = request.Irradiance;
  if (!request.Irradiance && metadata.Irradiance) {
    file.Irradiance = metadata.Irradiance->Value;
    file.FromFile.push_back({"irradiance", SourceOf(*metadata.Irradiance)});
  }
  warnings.insert(warnings.end(), file.Read.Warnings.begin(), file.Read.Warnings.end());
  notes.insert(notes.end(), file.Read.Notes.begin(), file.Read.Notes.end());
  for (const MeasuredCurve& curve : file.Read.Curves) {
    warnings.insert(warnings.end(), curve.Warnings.begin(), curve.Warnings.end());
  }
  return file;
}

// An unknown area is passed as nullopt, so that no figure is computed from the fallback in
// Given.S. FitCurve, in contrast, uses Given.S either way.
MeasuredFigures MeasuredFiguresOf(const FileCurves& file, const MeasuredCurve& curve) {
  return ComputeMeasuredFigures(curve.Points, file.AreaKnown ? std::optional<double>(file.Given.S) : std::nullopt,
                                file.Irradiance);
}

CheckedFit FitCurve(const FileCurves& file, const MeasuredCurve& curve, const FitRequest& request,
                    std::vector<std::string>& warnings) {
  try {
    CheckedFit fit = FitMeasuredCurve(curve.Points, file.Given.S, file.Given.T, file.Given.Ns, request.Held,
                                      request.Weighting, request.Diodes, request.Constants);
    // Reached only when the fit succeeds; after an exception the caller's warnings are as they
    // were before the call.
    warnings.insert(warnings.end(), fit.Warnings.begin(), fit.Warnings.end());
    return fit;
  } catch (const EFitError& error) {
    // The reason is extended with how the current's sign was taken and with the options that
    // override the sign and the columns.
    throw EFitError(error.Details().Reason + " (" + ConventionSentence(curve) +
                    "; --measured-current=forward|generated sets the sign, --columns=V_NAME,I_NAME the columns)");
  }
}

FitPicture FitPictureOf(const FitCurves& curves, bool logCurrent) {
  FitPicture picture;
  picture.Measured = curves.Measured;
  picture.LogCurrent = logCurrent;
  // Without points minmax_element returns the end iterator, which must not be dereferenced below.
  if (curves.Measured.empty()) return picture;
  const auto [low, high] = std::minmax_element(curves.Measured.begin(), curves.Measured.end(),
                                               [](const SweepSample& a, const SweepSample& b) { return a.V < b.V; });
  std::vector<double> voltages;
  for (int k = 0; k < FitPictureCurvePoints; ++k) {
    // The product is a double before the division, so no integer division occurs. With 5 points
    // from 0 to 0.6 V, k = 1 gives 0.15 and k = 4 gives 0.6. FitPictureCurvePoints must be at
    // least 2, or the divisor is zero.
    voltages.push_back(low->V + (high->V - low->V) * k / (FitPictureCurvePoints - 1));
  }
  try {
    TraceExactCurve(curves.Cell, voltages, [&](double V, double I) { picture.Fitted.push_back({V, I}); });
  } catch (const Exception&) {
  }
  // A point where the exact current is not defined has no residual (NaN,
  // which the picture leaves out); its measured ring stays.
  for (const SweepSample& point : curves.Measured) {
    // Measured minus fitted: 0.030 against 0.028 gives +0.002. The try is inside the loop, so one
    // failing voltage costs only its own residual, and Residuals keeps one entry per measured
    // point in the same order.
    double residual = std::numeric_limits<double>::quiet_NaN();
    try {
      residual = point.I - ExactCurrent(curves.Cell, point.V);
    } catch (const Exception&) {
    }
    picture.Residuals.push_back({point.V, residual});
  }
  return picture;
}

std::string ConventionName(CurrentConvention convention) {
  return convention == CurrentConvention::Generated ? "generated" : "forward";
}

// Returns false only when an input with several curves has a row that was not fitted; a failed fit
// of a single curve throws EFitError instead. curves may be null, and is left untouched unless
// everything was fitted.
bool RunFit(const FitRequest& request, std::istream& standardInput, std::ostream& out, std::ostream& err,
            FitCurves* curves) {
  const CellParameters given =
      ParseToolCellParameters(request.Parameters, request.ToolFields, request.DecimalSeparator);
  const std::string source = BatchSourceName(request.Input);
  const FileCurves file = ReadAndReport(request, given, standardInput, err);
  std::vector<std::string> warnings;
  const auto printWarnings = [&] {
    for (const std::string& warning : warnings) err << source << ": warning: " << warning << '\n';
  };
  if (file.Read.Curves.size() > 1) {
    const std::vector<OutputRecord> rows =
        FileRows(request.Input, file, request, true, MessageStyle{MessageLanguage::English, request.DecimalSeparator},
                 warnings);
    printWarnings();
    std::string text;
    // The flag given to FitTableNames must match the one given to FileRows, or the header and the
    // rows would have different columns. JSON output has no header.
    if (!request.Json) AppendCsvHeader(text, FitTableNames(true, request.Diodes));
    AppendRows(text, rows, request.Json, request.DecimalSeparator);
    out << text;
    bool fitted = true;
    // The last cell of a row is empty when its curve was fitted, so one filled last cell makes the
    // whole run count as failed.
    for (const OutputRecord& row : rows) fitted = fitted && std::holds_alternative<std::monostate>(row.back().Value);
    if (curves && fitted) {
      curves->Measured = file.Read.Curves.front().Points;
      // The rows hold only output values, so the first curve is fitted again to get its cell.
      // Warnings this adds are not printed, since printWarnings has already run, and so do not
      // appear twice.
      curves->Cell = FitCurve(file, file.Read.Curves.front(), request, warnings).Result.Cell;
      curves->Fitted = ExactCurveOf(curves->Cell);
    }
    return fitted;
  }
  const MeasuredCurve& curve = file.Read.Curves.front();
  CheckedFit fit;
  try {
    fit = FitCurve(file, curve, request, warnings);
  } catch (const EFitError& error) {
    printWarnings();
    // Adds the source name that FitCurve does not know.
    throw EFitError(source + ": " + error.Details().Reason);
  }
  printWarnings();
  const MeasuredFigures measured = MeasuredFiguresOf(file, curve);
  const char separator = request.DecimalSeparator;
  // Used by the text report only; FitJson takes no separator.
  const auto format = [separator](double value) { return FormatFieldNumber(value, separator); };
  if (request.Json) {
    out << FitJson(fit.Result, curve.Convention, measured, file.FromFile);
  } else {
    out << FitReportText(fit.Result, format);
    out << "current " << ConventionName(curve.Convention) << '\n';
    out << MeasuredFiguresText(measured, file.AreaKnown, file.Irradiance.has_value(), format);
    out << FromFileText(file.FromFile);
  }
  if (curves) {
    curves->Measured = curve.Points;
    curves->Cell = fit.Result.Cell;
    curves->Fitted = ExactCurveOf(fit.Result.Cell);
  }
  return true;
}

void RunMeasured(const FitRequest& request, std::istream& standardInput, std::ostream& out, std::ostream& err) {
  const CellParameters given =
      ParseToolCellParameters(request.Parameters, request.ToolFields, request.DecimalSeparator);
  const FileCurves file = ReadAndReport(request, given, standardInput, err);
  const char separator = request.DecimalSeparator;
  // Unlike RunFit, a single curve also goes through FileRows when JSON is asked for; only plain
  // text for one curve is written below.
  if (file.Read.Curves.size() > 1 || request.Json) {
    // FileRows needs somewhere to put warnings; these are dropped, while the reader's own were
    // already printed by ReadAndReport.
    std::vector<std::string> unused;
    const std::vector<OutputRecord> rows =
        FileRows(request.Input, file, request, false, MessageStyle{MessageLanguage::English, separator}, unused);
    std::string text;
    if (!request.Json) AppendCsvHeader(text, FitTableNames(false));
    AppendRows(text, rows, request.Json, separator);
    out << text;
    return;
  }
  const MeasuredCurve& curve = file.Read.Curves.front();
  const auto format = [separator](double value) { return FormatFieldNumber(value, separator); };
  out << MeasuredFiguresText(MeasuredFiguresOf(file, curve), file.AreaKnown, file.Irradiance.has_value(), format);
  out << "current " << ConventionName(curve.Convention) << '\n';
  out << FromFileText(file.FromFile);
}

}  // namespace ivcurve::cli
