// A whole run from the seven field texts, as the window and the command-line
// tool take it: ParseCellParameters, then SimulateCell with the fast search.
// The input holds the texts of S, Jph, Rs, Rsh, n, T and Jo one per line;
// fields it leaves out keep their default texts.
//
// A run reads its fields or raises EConvertError or EOverflow; a sweep hands
// over samples of rising voltage and current and either completes, with every
// sample of the sweep and figures to show, or raises one of the system's
// errors; an overflowing exponential is reported at most once. Runs whose
// literal scan is short are run again literally, and both searches must give
// the same samples and figures, or the same error after the same samples.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/errors.h"
#include "core/math_error_report.h"
#include "fuzz/require.h"
#include "run/error_message.h"
#include "run/simulation.h"

namespace ivcurve::fuzz {
namespace {

constexpr char FieldSeparator = '\n';
constexpr char DecimalSeparator = '.';
// Model evaluations that the literal scans of one run may make.
constexpr std::int64_t RunEvaluationBudget = 100'000;
// Runs whose literal scan takes about this many steps or fewer are compared.
constexpr double ComparedLiteralSteps = 20'000;
// The literal run of a comparison may take this many evaluations.
constexpr std::int64_t ComparisonEvaluationBudget = 40'000;

InputTexts FieldTexts(std::string_view input) {
  InputTexts texts = DefaultInputTexts;
  for (std::string& text : texts) {
    if (input.empty()) break;
    const std::size_t end = input.find(FieldSeparator);
    text = std::string(input.substr(0, end));
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }
  return texts;
}

// What one run showed: its samples, then its figures or its error.
struct RunRecord {
  std::vector<SweepSample> Samples;
  bool Completed = false;
  FiguresOfMerit Figures{};
  const std::type_info* ErrorClass = nullptr;
  std::string ErrorMessage;
  int MathErrorReports = 0;
};

RunRecord Run(const CellParameters& params, SearchMethod method, std::int64_t budget) {
  RunRecord record;
  const MathErrorReport outer = InstallMathErrorReport(
      [&record](std::string_view, std::string_view) { ++record.MathErrorReports; });
  try {
    const RunOutcome outcome = SimulateCell(
        params, [&record](const SweepSample& sample) { record.Samples.push_back(sample); }, method, budget);
    record.Completed = true;
    record.Figures = outcome.Figures;
    for (const std::string& text : FormatShownFigures(outcome.Figures, DecimalSeparator)) {
      Require(!text.empty(), "a figure written as an empty text");
    }
  } catch (const Exception& error) {
    record.ErrorClass = &typeid(error);
    record.ErrorMessage = ivcurve::ErrorText(error, {ivcurve::MessageLanguage::Japanese});
  }
  InstallMathErrorReport(outer);
  return record;
}

void CheckRun(const RunRecord& run) {
  Require(run.MathErrorReports <= 1, "more than one overflow report in one run");
  for (std::size_t i = 1; i < run.Samples.size(); ++i) {
    Require(run.Samples[i].V > run.Samples[i - 1].V, "sample voltages do not rise");
    Require(run.Samples[i].I > run.Samples[i - 1].I, "sample currents do not rise");
  }
  if (run.Completed) Require(run.Samples.size() == SweepVoltages().size(), "a completed run lacks samples");
}

// About how many steps the literal scan takes to reach the samples' currents.
double LiteralSteps(const std::vector<SweepSample>& samples) {
  if (samples.empty()) return 0;
  return (samples.back().I - samples.front().I) / SearchStep + static_cast<double>(samples.size());
}

bool SameSamples(const std::vector<SweepSample>& a, const std::vector<SweepSample>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

void CompareWithLiteral(const CellParameters& params, const RunRecord& fast) {
  if (!(LiteralSteps(fast.Samples) <= ComparedLiteralSteps)) return;
  const RunRecord literal = Run(params, SearchMethod::Literal, ComparisonEvaluationBudget);
  if (literal.ErrorClass && *literal.ErrorClass == typeid(ESearchDiverged)) return;  // perhaps its budget
  Require(SameSamples(fast.Samples, literal.Samples), "the fast search found other samples than the literal scan");
  Require(fast.Completed == literal.Completed, "one search completed where the other failed");
  if (fast.Completed) {
    Require(std::memcmp(&fast.Figures, &literal.Figures, sizeof fast.Figures) == 0,
            "the fast search gave other figures than the literal scan");
  } else {
    Require(*fast.ErrorClass == *literal.ErrorClass && fast.ErrorMessage == literal.ErrorMessage,
            "the fast search failed with another error than the literal scan");
  }
}

}  // namespace
}  // namespace ivcurve::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ivcurve;
  CellParameters params;
  try {
    params = ParseCellParameters(fuzz::FieldTexts(fuzz::AsText(data, size)), fuzz::DecimalSeparator);
  } catch (const EConvertError&) {
    return 0;
  } catch (const EOverflow&) {
    return 0;
  }
  const fuzz::RunRecord fast = fuzz::Run(params, SearchMethod::Fast, fuzz::RunEvaluationBudget);
  fuzz::CheckRun(fast);
  fuzz::CompareWithLiteral(params, fast);
  return 0;
}
