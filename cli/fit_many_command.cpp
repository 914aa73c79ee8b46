#include "cli/fit_many_command.h"

#include <exception>
#include <memory>
#include <new>
#include <variant>

#include "batch/batch_input.h"
#include "batch/batch_set.h"
#include "batch/kept_reports.h"
#include "batch/ordered_work.h"
#include "core/errors.h"
#include "core/math_error_report.h"
#include "io/output_record.h"
#include "cli/fit_rows.h"
#include "run/tool_cell.h"

namespace ivcurve::cli {
namespace {

// One file's turn: made in the order given, fitted on any thread, written in order.
struct FileFit {
  std::string Input;
  std::string Text;  // the row in the output format, with its line end
  std::vector<std::string> Warnings;
  std::vector<std::string> Notes;
  KeptMathErrorReports Reports;
  bool Failed = false;          // a row holds an error
  std::exception_ptr Stopped;   // what no row can hold (memory ran out), raised when the row's turn comes
};

void Fit(FileFit& file, const FitManySettings& settings, const CellParameters& given, std::istream& standardInput) {
  const ScopedMathErrorReport keepReports = file.Reports.Keep();
  FitRequest request = settings.Request;
  request.Input = file.Input;
  const MessageStyle style{settings.Language, request.DecimalSeparator};
  std::vector<OutputRecord> rows;
  try {
    std::vector<std::string> notes;
    const FileCurves curves = ReadFitFile(request, given, standardInput, file.Warnings, notes);
    file.Notes = std::move(notes);
    rows = FileRows(file.Input, curves, request, true, style, file.Warnings);
  } catch (const Exception& failure) {
    rows = {FailedFileRow(file.Input, ShownErrorText(failure, style), true, request.Diodes)};
  }
  for (const OutputRecord& row : rows) file.Failed = file.Failed || !std::holds_alternative<std::monostate>(row.back().Value);
  AppendRows(file.Text, rows, request.Json, request.DecimalSeparator);
}

// What no row can hold (memory, a thread) in the tool's words, naming the
// file whose row did not come.
Exception StoppedAt(const std::string& turn, std::size_t written, const std::string& reason) {
  const std::string where = turn.empty() ? "" : "'" + BatchSourceName(turn) + "': ";
  return Exception(where + "the fits stopped here, after " + std::to_string(written) +
                   (written == 1 ? " row: " : " rows: ") + reason);
}

}  // namespace

std::size_t RunFitMany(const std::vector<std::string>& inputs, const FitManySettings& settings,
                       std::istream& standardInput, std::ostream& out, std::ostream& err, ProgressLine& progress) {
  const FitRequest& request = settings.Request;
  const CellParameters given =
      ParseToolCellParameters(request.Parameters, request.ToolFields, request.DecimalSeparator);
  if (!request.Json) {
    std::string header;
    AppendCsvHeader(header, FitTableNames(true, request.Diodes));
    out << header;
  }
  std::size_t next = 0;
  std::size_t written = 0;
  std::size_t failed = 0;
  std::string turn;  // the file whose row comes next
  try {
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
          turn = file.Input;
          if (file.Stopped) std::rethrow_exception(file.Stopped);
          file.Reports.Replay();
          progress.Clear();
          for (const std::string& warning : file.Warnings) {
            err << BatchSourceName(file.Input) << ": warning: " << warning << '\n';
          }
          for (const std::string& note : file.Notes) err << BatchSourceName(file.Input) << ": note: " << note << '\n';
          out << file.Text << std::flush;
          failed += file.Failed ? 1 : 0;
          progress.Report(++written);
          return static_cast<bool>(out);
        });
  } catch (const Exception&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw StoppedAt(turn, written, "out of memory");
  } catch (const std::exception& failure) {
    throw StoppedAt(turn, written, failure.what());
  }
  return failed;
}

}  // namespace ivcurve::cli
