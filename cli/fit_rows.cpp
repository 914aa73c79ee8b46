#include "cli/fit_rows.h"

#include <cmath>

#include "core/errors.h"
#include "run/fit_row.h"
#include "run/measured_curve_figures.h"

namespace ivcurve::cli {
namespace {

constexpr std::string_view FileColumn = "file";
constexpr std::string_view ScanColumn = "scan";
constexpr std::string_view HysteresisColumn = "hysteresis";
constexpr std::string_view CurrentColumn = "current";
constexpr std::string_view ErrorColumn = "error";

std::vector<std::string_view> MakeNames(bool withFit, int diodes) {
  std::vector<std::string_view> names = {FileColumn, ScanColumn};
  if (withFit) names.insert(names.end(), FitRowNames(diodes).begin(), FitRowNames(diodes).end());
  names.insert(names.end(), MeasuredFigureNames().begin(), MeasuredFigureNames().end());
  names.insert(names.end(), {HysteresisColumn, CurrentColumn, ErrorColumn});
  return names;
}

OutputRecord EmptyMeasuredRow() {
  OutputRecord row;
  for (const std::string_view name : MeasuredFigureNames()) row.push_back({name, {}});
  return row;
}

// An empty text as nothing, so that JSON writes null.
OutputValue TextOrNothing(const std::string& text) { return text.empty() ? OutputValue{} : OutputValue{text}; }

void Append(OutputRecord& row, const OutputRecord& more) { row.insert(row.end(), more.begin(), more.end()); }

// The hysteresis index of the file's first reverse and first forward scan.
OutputValue Hysteresis(const std::vector<MeasuredCurve>& curves, const std::vector<MeasuredFigures>& figures) {
  double reverse = NAN, forward = NAN;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    double& slot = IsReverseScan(curves[i].Points) ? reverse : forward;
    if (std::isnan(slot)) slot = figures[i].Pmax;
  }
  if (curves.size() < 2 || std::isnan(reverse) || std::isnan(forward)) return {};
  return HysteresisIndex(reverse, forward);
}

}  // namespace

const std::vector<std::string_view>& FitTableNames(bool withFit, int diodes) {
  static const std::vector<std::string_view> fitted[] = {MakeNames(true, 1), MakeNames(true, 2)};
  static const std::vector<std::string_view> measured = MakeNames(false, 1);
  return withFit ? fitted[diodes == 2 ? 1 : 0] : measured;
}

std::vector<OutputRecord> FileRows(const std::string& input, const FileCurves& file, const FitRequest& request,
                                   bool withFit, const MessageStyle& style, std::vector<std::string>& warnings) {
  const std::vector<MeasuredCurve>& curves = file.Read.Curves;
  std::vector<MeasuredFigures> figures;
  for (const MeasuredCurve& curve : curves) figures.push_back(MeasuredFiguresOf(file, curve));
  const OutputValue hysteresis = Hysteresis(curves, figures);
  std::vector<OutputRecord> rows;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    OutputRecord row = {{FileColumn, input}, {ScanColumn, TextOrNothing(curves[i].Scan)}};
    std::string error;
    if (withFit) {
      try {
        Append(row, FitRow(FitCurve(file, curves[i], request, warnings).Result));
      } catch (const Exception& failure) {
        Append(row, EmptyFitRow(request.Diodes));
        error = ShownErrorText(failure, style);
      }
    }
    Append(row, MeasuredFigureRow(figures[i]));
    row.push_back({HysteresisColumn, hysteresis});
    row.push_back({CurrentColumn, ConventionName(curves[i].Convention)});
    row.push_back({ErrorColumn, TextOrNothing(error)});
    rows.push_back(std::move(row));
  }
  return rows;
}

OutputRecord FailedFileRow(const std::string& input, const std::string& error, bool withFit, int diodes) {
  OutputRecord row = {{FileColumn, input}, {ScanColumn, {}}};
  if (withFit) Append(row, EmptyFitRow(diodes));
  Append(row, EmptyMeasuredRow());
  row.push_back({HysteresisColumn, {}});
  row.push_back({CurrentColumn, {}});
  row.push_back({ErrorColumn, error});
  return row;
}

void AppendRows(std::string& text, const std::vector<OutputRecord>& rows, bool json, char separator) {
  for (const OutputRecord& row : rows) {
    if (json) {
      AppendJsonLine(text, row);
    } else {
      AppendCsvLine(text, row, {false, separator});
    }
  }
}

}  // namespace ivcurve::cli
