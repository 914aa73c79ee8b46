#include "run/simulation.h"

#include "core/checked_float.h"
#include "core/math_error_report.h"
#include "core/errors.h"
#include "core/field_text.h"

namespace ivcurve {

namespace {

InputTexts CatalogueDefaults() {
  InputTexts texts;
  for (int i = 0; i < InputFieldCount; ++i) texts[i] = CellFieldRows[i].DefaultText;
  return texts;
}

}  // namespace

const InputTexts DefaultInputTexts = CatalogueDefaults();

CellParameters ParseCellParameters(const InputTexts& texts, char separator) {
  CellParameters params;
  for (int i = 0; i < InputFieldCount; ++i) {
    try {
      params.*CellFieldRows[i].Member = ParseFieldNumber(texts[i], separator);
    } catch (Exception& error) {  // EConvertError or EOverflow, named for readers that name the field
      error.SetName(std::string(CellFieldRows[i].Name));
      throw;
    }
  }
  return params;
}

RunOutcome SimulateCell(const CellParameters& params, const SampleSink& sink, SearchMethod method,
                        std::int64_t evaluationBudget, const SweepOptions& options) {
  if (!IsCellsInSeries(params.Ns)) throw EInvalidParameter("Ns", FormatFieldNumber(params.Ns, '.'), CellsInSeriesDomain);
  // The sweep's equation is the window's single diode; a further term would
  // be dropped without a word.
  if (const std::string_view field = ExactOnlyField(params); !field.empty()) {
    Exception refused("the sweep models the single-diode cell with the tool's constants; the exact method solves this");
    refused.SetName(std::string(field));
    throw refused;
  }
  const OneMathErrorReportPerRun oneReport;
  RunOutcome outcome;
  outcome.Sweep = RunSweep(params, sink, method, nullptr, evaluationBudget, options.Range);
  // The light falls on every cell of a module; a single cell's area is S itself.
  const double area = ToDouble(Extended(params.S) * params.Ns);
  outcome.Figures = ComputeFiguresOfMerit(area, outcome.Sweep, options.Irradiance, options.Missing);
  return outcome;
}

ResultTexts FormatShownFigures(const FiguresOfMerit& figures, char separator) {
  ResultTexts texts;
  for (int i = 0; i < ResultFieldCount; ++i) texts[i] = FormatFieldNumber(figures.*SweepFigureRows[i].Member, separator);
  return texts;
}

}  // namespace ivcurve
