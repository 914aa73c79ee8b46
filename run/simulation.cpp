#include "run/simulation.h"

#include "core/checked_float.h"
#include "core/math_error_report.h"
#include "core/field_text.h"

namespace ivcurve {

const InputTexts DefaultInputTexts = {"0.5", "10e-3", "10", "50e3", "1.5", "300", "10e-13"};

CellParameters ParseCellParameters(const InputTexts& texts, char separator) {
  CellParameters params;
  double* const fields[InputFieldCount] = {&params.S, &params.Jph, &params.Rs, &params.Rsh,
                                           &params.n, &params.T,   &params.Jo};
  for (int i = 0; i < InputFieldCount; ++i) *fields[i] = ParseFieldNumber(texts[i], separator);
  return params;
}

RunOutcome SimulateCell(const CellParameters& params, const SampleSink& sink, SearchMethod method,
                        std::int64_t evaluationBudget, const SweepOptions& options) {
  const OneMathErrorReportPerRun oneReport;
  RunOutcome outcome;
  outcome.Sweep = RunSweep(params, sink, method, nullptr, evaluationBudget, options.Range);
  // The light falls on every cell of a module; a single cell's area is S itself.
  const double area = ToDouble(Extended(params.S) * params.Ns);
  outcome.Figures = ComputeFiguresOfMerit(area, outcome.Sweep, options.Irradiance, options.Missing);
  return outcome;
}

ResultTexts FormatShownFigures(const FiguresOfMerit& figures, char separator) {
  return {FormatFieldNumber(figures.Pmax, separator), FormatFieldNumber(figures.FF, separator),
          FormatFieldNumber(figures.Efficiency, separator), FormatFieldNumber(figures.Roc, separator),
          FormatFieldNumber(figures.Rsc, separator)};
}

}  // namespace ivcurve
