#include "cli/tool.h"

#include <cstdint>
#include <utility>

#include "cli/batch.h"
#include "cli/command_line.h"
#include "cli/output_text.h"
#include "cli/progress_line.h"
#include "core/errors.h"
#include "core/math_error_report.h"
#include "ui/error_text.h"
#include "ui/simulation.h"

namespace ivcurve::cli {

namespace {

constexpr std::string_view MessagePrefix = "ivcurve-cli: ";

// Installs a report for its lifetime and puts the one before it back afterwards.
class ScopedMathErrorReport {
 public:
  explicit ScopedMathErrorReport(MathErrorReport report)
      : outer_(InstallMathErrorReport(std::move(report))) {}
  ~ScopedMathErrorReport() { InstallMathErrorReport(std::move(outer_)); }
  ScopedMathErrorReport(const ScopedMathErrorReport&) = delete;
  ScopedMathErrorReport& operator=(const ScopedMathErrorReport&) = delete;

 private:
  MathErrorReport outer_;
};

void RunOnce(const CommandLine& line, std::ostream& out) {
  const CellParameters params = ParseCellParameters(line.Parameters, line.DecimalSeparator);
  if (line.Samples) out << "V,I\n";
  std::int64_t sampleCount = 0;
  const RunOutcome outcome = SimulateCell(
      params,
      [&](const SweepSample& sample) {
        ++sampleCount;
        if (line.Samples) out << FormatSampleLine(sample) << '\n';
      },
      line.Search);
  if (line.Samples) return;
  const FigureTexts texts = FormatFigures(outcome.Figures, line.DecimalSeparator);
  for (int i = 0; i < PrintedFigureCount; ++i) out << FigureNames[i] << ' ' << texts[i] << '\n';
  if (line.Stats) {
    out << "evaluations " << outcome.Sweep.Evaluations << '\n' << "samples " << sampleCount << '\n';
  }
}

int RunCommandLine(const CommandLine& line, const ToolStreams& streams, ProgressLine& progress) {
  try {
    if (!line.BatchInput) {
      RunOnce(line, streams.Out);
      return ExitSuccess;
    }
    const std::string text = ReadBatchInput(*line.BatchInput, streams.In);
    RunBatch(text, BatchSourceName(*line.BatchInput),
             {line.Parameters, line.DecimalSeparator, line.Search}, streams.Out, progress);
    return ExitSuccess;
  } catch (const Exception& failure) {
    streams.Out.flush();
    streams.Err << ApplyPeriodRule(failure.Message()) << '\n';
  } catch (const BatchFileError& failure) {
    streams.Err << MessagePrefix << failure.what() << '\n';
  }
  return ExitRunFailed;
}

}  // namespace

int RunTool(const std::vector<std::string>& arguments, const ToolStreams& streams) {
  CommandLine line;
  try {
    line = ParseCommandLine(arguments);
  } catch (const UsageError& mistake) {
    streams.Err << MessagePrefix << mistake.what() << " (see --help)\n";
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
    status = RunCommandLine(line, streams, progress);
  }
  if (!streams.Out.flush()) {
    streams.Err << MessagePrefix << "cannot write standard output\n";
    status = ExitRunFailed;
  }
  return status;
}

}  // namespace ivcurve::cli
