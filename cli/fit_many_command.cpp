#include "cli/fit_many_command.h"

#include <exception>
#include <memory>

#include "batch/batch_input.h"
#include "batch/batch_set.h"
#include "batch/ordered_work.h"
#include "core/errors.h"
#include "core/math_error_report.h"
#include "io/output_record.h"
#include "run/fit_row.h"
#include "run/tool_cell.h"

namespace ivcurve::cli {
namespace {

constexpr std::string_view FileColumn = "file";
constexpr std::string_view CurrentColumn = "current";
constexpr std::string_view ErrorColumn = "error";

std::vector<std::string_view> RowNames() {
  std::vector<std::string_view> names = {FileColumn};
  const std::vector<std::string_view>& fit = FitRowNames();
  names.insert(names.end(), fit.begin(), fit.end());
  names.push_back(CurrentColumn);
  names.push_back(ErrorColumn);
  return names;
}

// One file's turn: made in the order given, fitted on any thread, written in order.
struct FileFit {
  std::string Input;
  std::string Text;  // the row in the output format, with its line end
  std::vector<std::string> Warnings;
  std::vector<MathErrorCall> Reports;
  bool Failed = false;          // the row holds an error
  std::exception_ptr Stopped;   // what no row can hold (memory ran out), raised when the row's turn comes
};

void Fit(FileFit& file, const FitManySettings& settings, const CellParameters& given, std::istream& standardInput) {
  const ScopedMathErrorReport keepReports([&file](std::string_view function, std::string_view condition) {
    file.Reports.push_back({std::string(function), std::string(condition)});
  });
  FitRequest request = settings.Request;
  request.Input = file.Input;
  OutputRecord row = {{FileColumn, file.Input}};
  try {
    const FittedFile fitted = FitFile(request, given, standardInput, file.Warnings);
    const OutputRecord fields = FitRow(fitted.Fit.Result);
    row.insert(row.end(), fields.begin(), fields.end());
    row.push_back({CurrentColumn, ConventionName(fitted.Curve.Convention)});
    row.push_back({ErrorColumn, {}});
  } catch (const Exception& failure) {
    file.Failed = true;
    const OutputRecord fields = EmptyFitRow();
    row.insert(row.end(), fields.begin(), fields.end());
    row.push_back({CurrentColumn, {}});
    row.push_back({ErrorColumn, ShownErrorText(failure, {settings.Language, request.DecimalSeparator})});
  }
  if (request.Json) {
    AppendJsonLine(file.Text, row);
  } else {
    AppendCsvLine(file.Text, row, {false, request.DecimalSeparator});
  }
}

}  // namespace

std::size_t RunFitMany(const std::vector<std::string>& inputs, const FitManySettings& settings,
                       std::istream& standardInput, std::ostream& out, std::ostream& err, ProgressLine& progress) {
  const FitRequest& request = settings.Request;
  const CellParameters given =
      ParseToolCellParameters(request.Parameters, request.ToolFields, request.DecimalSeparator);
  if (!request.Json) {
    std::string header;
    AppendCsvHeader(header, RowNames());
    out << header;
  }
  std::size_t next = 0;
  std::size_t written = 0;
  std::size_t failed = 0;
  RunInOrder(
      settings.Jobs, FitsInFlightPerJob * static_cast<std::size_t>(settings.Jobs),
      [&] {
        if (next == inputs.size()) return std::unique_ptr<FileFit>();
        auto file = std::make_unique<FileFit>();
        file->Input = inputs[next++];
        return file;
      },
      [&](FileFit& file) {
        try {
          Fit(file, settings, given, standardInput);
        } catch (...) {
          file.Stopped = std::current_exception();
        }
      },
      [&](const FileFit& file) {
        if (file.Stopped) std::rethrow_exception(file.Stopped);
        for (const MathErrorCall& report : file.Reports) CallMathErrorReport(report.Function, report.Condition);
        progress.Clear();
        for (const std::string& warning : file.Warnings) {
          err << BatchSourceName(file.Input) << ": warning: " << warning << '\n';
        }
        out << file.Text << std::flush;
        failed += file.Failed ? 1 : 0;
        progress.Report(++written);
        return static_cast<bool>(out);
      });
  return failed;
}

}  // namespace ivcurve::cli
