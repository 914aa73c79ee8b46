#include "cli/tool.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "cli/array_command.h"
#include "cli/command_line.h"
#include "cli/module_command.h"
#include "core/exact_fast_current.h"
#include "cli/fit_command.h"
#include "cli/fit_many_command.h"
#include "core/errors.h"
#include "core/field_text.h"
#include "core/exact_curve.h"
#include "core/grid_lag.h"
#include "core/math_error_report.h"
#include "batch/batch.h"
#include "io/curve_csv.h"
#include "run/error_message.h"
#include "io/json_text.h"
#include "io/output_record.h"
#include "run/output_text.h"
#include "batch/progress_line.h"
#include "run/simulation.h"

namespace ivcurve::cli {

namespace {

constexpr std::string_view MessagePrefix = "ivcurve-cli: ";
constexpr std::string_view OptionPrefix = "--";  // before a field's name in messages
constexpr std::string_view OutOfMemoryText =
    "out of memory; a smaller input, fewer --jobs or a higher memory limit (ulimit -v) lets it run";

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
                    const ToolStreams& streams) {
  std::int64_t sampleCount = 0;
  const SweepOptions options{line.Tool.Range, line.Tool.Irradiance, MissingOpenCircuit::Undefined};
  const RunOutcome outcome = SimulateCell(
      params,
      [&](const SweepSample& sample) {
        ++sampleCount;
        sink(sample);
      },
      line.Search, MaxSweepEvaluations, options);
  if (line.Samples) return;
  OutputRecord figures = FigureRecord(NamesOf(SweepFigureRows), ValuesOf(SweepFigureRows, outcome.Figures));
  if (const std::string undefined = UndefinedFigureNames(outcome.Figures); !undefined.empty()) {
    const VoltageRange& range = line.Tool.Range;
    streams.Err << MessagePrefix << undefined << " undefined: the sweep from " << FormatFieldNumber(range.Start, '.')
                << " V to " << FormatFieldNumber(range.Stop, '.')
                << " V does not cross both zero voltage and zero current; --V-start and --V-stop widen it\n";
  }
  if (const std::string lag = GridLagText(GridLagsOf(params, outcome.Figures, line.Tool.Irradiance), '.');
      !lag.empty()) {
    streams.Err << MessagePrefix << lag << "\n";
  }
  if (line.Stats) {
    figures.push_back({"evaluations", outcome.Sweep.Evaluations});
    figures.push_back({"samples", sampleCount});
  }
  PrintFigures(figures, line.Format, {false, line.DecimalSeparator}, streams.Out);
}

// The exact curve, when it is printed or drawn, at the sweep's voltages, then
// the exact figures, which are computed also when only the curve is printed
// so that the run fails as the sweep's run would.
void RunExactMethod(const CommandLine& line, const CellParameters& params, const SampleSink& sink,
                    std::ostream& out) {
  if (line.Current) {
    const OutputRecord voltage = {{"V", ExactVoltage(params, *line.Current)}};
    PrintFigures(voltage, line.Format, {true, '.'}, out);
    return;
  }
  if (line.Samples || line.PlotFile) {
    TraceExactCurve(params, SweepVoltages(line.Tool.Range), [&](double V, double I) { sink({V, I}); });
  }
  const ExactFigures figures = ComputeExactFigures(params, line.Tool.Irradiance);
  if (line.Samples) return;
  PrintFigures(FigureRecord(NamesOf(ExactFigureRows), ValuesOf(ExactFigureRows, figures)), line.Format, {true, '.'}, out);
}

void RunOnce(const CommandLine& line, const ToolStreams& streams, ChartPoints& chartPoints) {
  CellParameters params = ParseToolCellParameters(line.Parameters, line.Tool.Fields, line.DecimalSeparator);
  params.Constants = line.Tool.Constants;
  std::optional<CurvePrinter> printer;
  if (line.Samples) printer.emplace(streams.Out, line.Format == OutputFormat::Json);
  const SampleSink sink = BeginCurve(line, printer, chartPoints);
  if (line.Method == CurveMethod::Exact) {
    RunExactMethod(line, params, sink, streams.Out);
  } else {
    RunSweepMethod(line, params, sink, streams);
  }
}

// One run, then its chart when one is asked for and the curve has begun.
void RunSingle(const CommandLine& line, const ToolStreams& streams, const ChartPngWriter& writeChartPng) {
  ChartPoints chartPoints;
  const auto writeChart = [&] {
    if (chartPoints) writeChartPng(*chartPoints, {}, *line.PlotFile, line.PlotPixels.Width, line.PlotPixels.Height, {});
  };
  try {
    RunOnce(line, streams, chartPoints);
  } catch (const Exception&) {
    // The window keeps the points of a failed run; so does the picture. When
    // the picture cannot be written either, that is the error reported.
    writeChart();
    throw;
  }
  writeChart();
}

// The module road: the curve (forward currents, as every curve of the tool)
// at the sweep's voltages with --samples, else the module's record.
void RunModule(const CommandLine& line, std::ostream& out) {
  const pvmodule::ModuleOutcome outcome =
      pvmodule::ModuleCellOf(*line.Module, line.ModuleValues, line.Tool.Irradiance, line.CellTemperature);
  const exact::Cell cell = pvmodule::ExactCellOf(outcome.Cell);
  if (line.Samples) {
    CurvePrinter printer(out, line.Format == OutputFormat::Json);
    exact::TraceCurrents(exact::FastCell(cell), SweepVoltages(line.Tool.Range),
                         [&](double V, double I) { printer.Print({V, I}); });
    return;
  }
  PrintFigures(ModuleRecord(*line.Module, outcome), line.Format, {true, '.'}, out);
}

int DefaultJobs() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

// Whether the arguments give the cell field of this name.
bool FieldGiven(const CommandLine& line, std::string_view name) {
  for (int i = 0; i < InputFieldCount; ++i) {
    if (CellFieldRows[i].Name == name) return line.FieldGiven[i];
  }
  return false;
}

FitRequest FitRequestOf(const CommandLine& line, const std::string& input) {
  FitRequest request{input, line.MeasuredCurrent, line.Columns, line.Held, line.Parameters, line.DecimalSeparator};
  request.ToolFields = line.Tool.Fields;
  request.Json = line.Format == OutputFormat::Json;
  request.Weighting = line.FitWeights;
  request.Diodes = line.FitDiodes;
  request.Constants = line.Tool.Constants;
  request.By = line.By;
  request.AreaGiven = FieldGiven(line, "S");
  request.TemperatureGiven = FieldGiven(line, "T");
  if (line.IrradianceGiven) request.Irradiance = line.Tool.Irradiance;
  return request;
}

void RunFitCommand(const CommandLine& line, const ToolStreams& streams, const ChartPngWriter& writeChartPng,
                   const FitPictureWriter& writeFitPicture, ProgressLine& progress) {
  const FitRequest request = FitRequestOf(line, line.FitInputs.front());
  if (line.FitInputs.size() > 1) {
    const FitManySettings settings{request, line.Jobs.value_or(DefaultJobs()), streams.Language};
    const std::size_t failed = RunFitMany(line.FitInputs, settings, streams.In, streams.Out, streams.Err, progress);
    if (failed > 0) {
      throw Exception(std::to_string(failed) + " of " + std::to_string(line.FitInputs.size()) +
                      " files could not be fitted; the error column of their rows says why");
    }
    return;
  }
  FitCurves curves;
  const bool fitted = RunFit(request, streams.In, streams.Out, streams.Err, line.PlotFile ? &curves : nullptr);
  if (line.PlotFile && fitted && writeFitPicture) {
    writeFitPicture(FitPictureOf(curves, line.LogCurrent), *line.PlotFile, line.PlotPixels.Width,
                    line.PlotPixels.Height);
  } else if (line.PlotFile && fitted) {
    writeChartPng(curves.Fitted, curves.Measured, *line.PlotFile, line.PlotPixels.Width, line.PlotPixels.Height, {});
  }
  if (!fitted) throw Exception("a scan of the file could not be fitted; the error column of its row says why");
}

void RunBatchCommand(const CommandLine& line, const ToolStreams& streams, ProgressLine& progress) {
  BatchInput input(*line.BatchInput, streams.In);
  BatchSettings settings{line.Parameters, line.DecimalSeparator, line.Search};
  settings.Method = line.Method;
  settings.Tool = line.Tool;
  settings.Format = line.Format.value_or(OutputFormat::Csv);
  settings.Jobs = line.Jobs.value_or(DefaultJobs());
  settings.Language = streams.Language;
  RunBatch(input.Buffer(), BatchSourceName(*line.BatchInput), settings, streams.Out, progress);
}

// Does what the arguments ask, with the progress line and the report of
// overflowing exponentials in place; both are gone when an error leaves.
void RunCommandLine(const CommandLine& line, const ToolStreams& streams, const ChartPngWriter& writeChartPng,
                    const FitPictureWriter& writeFitPicture) {
  if (line.Help) {
    streams.Out << UsageText();
    return;
  }
  if (line.Version) {
    streams.Out << VersionText();
    return;
  }
  if (line.PlotFile && !writeChartPng) {
    throw UsageError("--plot needs the window's chart, and this ivcurve-cli was built without the window");
  }
  const bool manyFits = line.FitInputs.size() > 1;
  ProgressLine progress(streams.Err, streams.ErrIsTerminal && (line.BatchInput.has_value() || manyFits),
                        ProgressLine::Clock::now, manyFits ? "files" : "parameter sets");
  const ScopedMathErrorReport report([&](std::string_view function, std::string_view condition) {
    progress.Clear();
    streams.Err << function << ": " << condition << " error\n";
  });
  if (line.ArrayInput) {
    RunArrayCommand(line, streams, writeChartPng);
  } else if (line.MeasuredInput) {
    RunMeasured(FitRequestOf(line, *line.MeasuredInput), streams.In, streams.Out, streams.Err);
  } else if (line.Module) {
    RunModule(line, streams.Out);
  } else if (!line.FitInputs.empty()) {
    RunFitCommand(line, streams, writeChartPng, writeFitPicture, progress);
  } else if (line.BatchInput) {
    RunBatchCommand(line, streams, progress);
  } else {
    RunSingle(line, streams, writeChartPng);
  }
}

}  // namespace

int RunTool(const std::vector<std::string>& arguments, const ToolStreams& streams,
            const ChartPngWriter& writeChartPng, const FitPictureWriter& writeFitPicture) {
  int status = ExitSuccess;
  CommandLine line;
  try {
    line = ParseCommandLine(arguments);
    RunCommandLine(line, streams, writeChartPng, writeFitPicture);
  } catch (const Exception& failure) {
    const bool mistake = dynamic_cast<const UsageError*>(&failure) != nullptr;
    const MessageStyle style{streams.Language, line.DecimalSeparator, OptionPrefix};
    streams.Out.flush();
    streams.Err << MessagePrefix << ShownErrorText(failure, style) << '\n';
    if (mistake) streams.Err << MessagePrefix << "see ivcurve-cli --help\n";
    status = mistake ? ExitUsageError : ExitRunFailed;
  } catch (const std::bad_alloc&) {
    // No words to build: the text is a constant.
    streams.Out.flush();
    streams.Err << MessagePrefix << OutOfMemoryText << '\n';
    status = ExitRunFailed;
  } catch (const std::exception& failure) {
    streams.Out.flush();
    streams.Err << MessagePrefix << failure.what() << '\n';
    status = ExitRunFailed;
  }
  if (!streams.Out.flush()) {
    streams.Err << MessagePrefix << "cannot write standard output\n";
    status = ExitRunFailed;
  }
  return status;
}

}  // namespace ivcurve::cli
