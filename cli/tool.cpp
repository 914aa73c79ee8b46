#include "cli/tool.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>

#include "cli/command_line.h"
#include "cli/fit_command.h"
#include "core/errors.h"
#include "core/exact_curve.h"
#include "core/math_error_report.h"
#include "batch/batch.h"
#include "io/curve_csv.h"
#include "run/error_text.h"
#include "io/json_text.h"
#include "io/output_record.h"
#include "run/output_text.h"
#include "batch/progress_line.h"
#include "run/simulation.h"

namespace ivcurve::cli {

namespace {

constexpr std::string_view MessagePrefix = "ivcurve-cli: ";

// The run's points for its chart; set once the curve has begun, so that a run
// that fails after that still has the chart of the points it found.
using ChartPoints = std::optional<std::vector<SweepSample>>;

// Prints the curve's points as they come: CSV lines under "V,I", or one JSON
// object {"points":[[V,I],...]} that is closed also when the run fails part way.
class CurvePrinter {
 public:
  CurvePrinter(std::ostream& out, bool json) : out_(out), json_(json) {
    out_ << (json_ ? "{\"points\":[" : std::string(CurveCsvHeader) + "\n");
  }
  ~CurvePrinter() {
    if (json_) out_ << "]}\n";
  }
  CurvePrinter(const CurvePrinter&) = delete;
  CurvePrinter& operator=(const CurvePrinter&) = delete;

  void Print(const SweepSample& sample) {
    if (!json_) {
      out_ << CurveCsvLine(sample) << '\n';
      return;
    }
    out_ << (first_ ? "[" : ",[") << JsonNumber(sample.V) << ',' << JsonNumber(sample.I) << ']';
    first_ = false;
  }

 private:
  std::ostream& out_;
  const bool json_;
  bool first_ = true;
};

// Returns the sink that prints each sample when the samples are asked for and
// keeps it for the chart when there is one.
SampleSink BeginCurve(const CommandLine& line, std::optional<CurvePrinter>& printer, ChartPoints& chartPoints) {
  if (line.PlotFile) chartPoints.emplace();
  return [&printer, &chartPoints](const SweepSample& sample) {
    if (printer) printer->Print(sample);
    if (chartPoints) chartPoints->push_back(sample);
  };
}

// The figures as "name text" lines, as a CSV header and row, or as one JSON object.
void PrintFigures(const OutputRecord& figures, const std::optional<OutputFormat>& format, CsvNumberStyle numbers,
                  std::ostream& out) {
  std::string text;
  if (!format) {
    for (const OutputField& field : figures) {
      text += std::string(field.Name) + ' ' + ValueText(field.Value, numbers) + '\n';
    }
  } else if (*format == OutputFormat::Csv) {
    std::vector<std::string_view> names;
    for (const OutputField& field : figures) names.push_back(field.Name);
    AppendCsvHeader(text, names);
    AppendCsvLine(text, figures, numbers);
  } else {
    AppendJsonLine(text, figures);
  }
  out << text;
}

template <typename Names, typename Values>
OutputRecord FigureRecord(const Names& names, const Values& values) {
  OutputRecord record;
  for (std::size_t i = 0; i < names.size(); ++i) record.push_back({names[i], values[i]});
  return record;
}

void RunSweepMethod(const CommandLine& line, const CellParameters& params, const SampleSink& sink,
                    std::ostream& out) {
  std::int64_t sampleCount = 0;
  const RunOutcome outcome = SimulateCell(
      params,
      [&](const SweepSample& sample) {
        ++sampleCount;
        sink(sample);
      },
      line.Search);
  if (line.Samples) return;
  OutputRecord figures = FigureRecord(NamesOf(SweepFigureRows), ValuesOf(SweepFigureRows, outcome.Figures));
  if (line.Stats) {
    figures.push_back({"evaluations", outcome.Sweep.Evaluations});
    figures.push_back({"samples", sampleCount});
  }
  PrintFigures(figures, line.Format, {false, line.DecimalSeparator}, out);
}

// The exact curve, when it is printed or drawn, at the sweep's voltages, then
// the exact figures, which are computed also when only the curve is printed
// so that the run fails as the sweep's run would.
void RunExactMethod(const CommandLine& line, const CellParameters& params, const SampleSink& sink,
                    std::ostream& out) {
  if (line.Samples || line.PlotFile) {
    TraceExactCurve(params, SweepVoltages(), [&](double V, double I) { sink({V, I}); });
  }
  const ExactFigures figures = ComputeExactFigures(params);
  if (line.Samples) return;
  PrintFigures(FigureRecord(NamesOf(ExactFigureRows), ValuesOf(ExactFigureRows, figures)), line.Format, {true, '.'}, out);
}

void RunOnce(const CommandLine& line, std::ostream& out, ChartPoints& chartPoints) {
  const CellParameters params = ParseCellParameters(line.Parameters, line.DecimalSeparator);
  std::optional<CurvePrinter> printer;
  if (line.Samples) printer.emplace(out, line.Format == OutputFormat::Json);
  const SampleSink sink = BeginCurve(line, printer, chartPoints);
  if (line.Method == CurveMethod::Exact) {
    RunExactMethod(line, params, sink, out);
  } else {
    RunSweepMethod(line, params, sink, out);
  }
}

void ReportFailure(const Exception& failure, const ToolStreams& streams) {
  streams.Out.flush();
  streams.Err << ApplyPeriodRule(failure.Message()) << '\n';
}

// One run, then its chart when one is asked for and the curve has begun.
int RunSingle(const CommandLine& line, const ToolStreams& streams, const ChartPngWriter& writeChartPng) {
  int status = ExitSuccess;
  ChartPoints chartPoints;
  try {
    RunOnce(line, streams.Out, chartPoints);
  } catch (const Exception& failure) {
    ReportFailure(failure, streams);
    status = ExitRunFailed;
  }
  if (!chartPoints) return status;
  try {
    writeChartPng(*chartPoints, {}, *line.PlotFile, line.PlotPixels.Width, line.PlotPixels.Height);
  } catch (const Exception& failure) {
    ReportFailure(failure, streams);
    status = ExitRunFailed;
  }
  return status;
}

int DefaultJobs() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

int RunFitCommand(const CommandLine& line, const ToolStreams& streams, const ChartPngWriter& writeChartPng) {
  const FitRequest request{*line.FitInput,        line.MeasuredCurrent, line.Columns, line.Held,
                           line.Parameters,       line.DecimalSeparator, line.Format == OutputFormat::Json};
  FitCurves curves;
  try {
    RunFit(request, streams.In, streams.Out, streams.Err, line.PlotFile ? &curves : nullptr);
  } catch (const Exception& failure) {
    ReportFailure(failure, streams);
    return ExitRunFailed;
  } catch (const BatchFileError& failure) {
    streams.Out.flush();
    streams.Err << MessagePrefix << failure.what() << '\n';
    return ExitRunFailed;
  }
  if (!line.PlotFile) return ExitSuccess;
  try {
    writeChartPng(curves.Fitted, curves.Measured, *line.PlotFile, line.PlotPixels.Width, line.PlotPixels.Height);
  } catch (const Exception& failure) {
    ReportFailure(failure, streams);
    return ExitRunFailed;
  }
  return ExitSuccess;
}

int RunCommandLine(const CommandLine& line, const ToolStreams& streams, ProgressLine& progress,
                   const ChartPngWriter& writeChartPng) {
  if (line.FitInput) return RunFitCommand(line, streams, writeChartPng);
  if (!line.BatchInput) return RunSingle(line, streams, writeChartPng);
  try {
    BatchInput input(*line.BatchInput, streams.In);
    BatchSettings settings{line.Parameters, line.DecimalSeparator, line.Search};
    settings.Method = line.Method;
    settings.Format = line.Format.value_or(OutputFormat::Csv);
    settings.Jobs = line.Jobs.value_or(DefaultJobs());
    RunBatch(input.Buffer(), BatchSourceName(*line.BatchInput), settings, streams.Out, progress);
    return ExitSuccess;
  } catch (const Exception& failure) {
    ReportFailure(failure, streams);
  } catch (const BatchFileError& failure) {
    streams.Out.flush();
    progress.Clear();
    streams.Err << MessagePrefix << failure.what() << '\n';
  }
  return ExitRunFailed;
}

}  // namespace

int RunTool(const std::vector<std::string>& arguments, const ToolStreams& streams,
            const ChartPngWriter& writeChartPng) {
  CommandLine line;
  try {
    line = ParseCommandLine(arguments);
  } catch (const UsageError& mistake) {
    streams.Err << MessagePrefix << mistake.what() << " (see --help)\n";
    return ExitUsageError;
  }
  if (line.PlotFile && !writeChartPng) {
    streams.Err << MessagePrefix << "--plot needs the window's chart, and this ivcurve-cli was built "
                                    "without the window\n";
    return ExitUsageError;
  }
  int status = ExitSuccess;
  if (line.Help) {
    streams.Out << UsageText();
  } else {
    ProgressLine progress(streams.Err, streams.ErrIsTerminal && line.BatchInput.has_value());
    const ScopedMathErrorReport report(
        [&](std::string_view function, std::string_view condition) {
          progress.Clear();
          streams.Err << function << ": " << condition << " error\n";
        });
    status = RunCommandLine(line, streams, progress, writeChartPng);
  }
  if (!streams.Out.flush()) {
    streams.Err << MessagePrefix << "cannot write standard output\n";
    status = ExitRunFailed;
  }
  return status;
}

}  // namespace ivcurve::cli
