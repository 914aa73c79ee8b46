#include "run/fit_row.h"

#include "core/catalogue.h"

namespace ivcurve {
namespace {

constexpr std::string_view LowSuffix = "_ci95_low";
constexpr std::string_view HighSuffix = "_ci95_high";

std::vector<std::string> IntervalNames(int diodes) {
  std::vector<std::string> names;
  for (int p = 0; p < FittedCountOf(diodes); ++p) {
    const std::string parameter = FittedParameterName(static_cast<FittedParameter>(p));
    names.push_back(parameter + std::string(LowSuffix));
    names.push_back(parameter + std::string(HighSuffix));
  }
  return names;
}

std::vector<std::string_view> RowNames(int diodes) {
  static const std::vector<std::string> intervals[] = {IntervalNames(1), IntervalNames(2)};
  const std::vector<std::string>& ends = intervals[diodes - 1];
  std::vector<std::string_view> all;
  for (int i = 0; i < ReportedFieldCountOf(diodes); ++i) all.push_back(CellFieldRows[i].Name);
  all.push_back("RMSE");
  all.insert(all.end(), ends.begin(), ends.end());
  all.push_back(FitNotesName);
  all.push_back(FitModelName);
  all.push_back(FitStopName);
  return all;
}

std::string NotesText(const FitResult& fit) {
  std::string notes;
  for (int p = 0; p < FittedCountOf(fit.Diodes); ++p) {
    const ParameterEstimate& estimate = fit.Estimates[p];
    if (estimate.Note.empty()) continue;
    notes += (notes.empty() ? "" : "; ") + FittedParameterName(static_cast<FittedParameter>(p)) + ": " + estimate.Note;
  }
  if (!fit.ModelNote.empty()) notes += (notes.empty() ? "model: " : "; model: ") + fit.ModelNote;
  return notes;
}

}  // namespace

const std::vector<std::string_view>& FitRowNames(int diodes) {
  if (diodes != 1 && diodes != 2) throw EFitError("the fit takes one diode or two, not " + std::to_string(diodes));
  static const std::vector<std::string_view> names[] = {RowNames(1), RowNames(2)};
  return names[diodes - 1];
}

OutputRecord FitRow(const FitResult& fit) {
  const std::vector<std::string_view>& names = FitRowNames(fit.Diodes);
  OutputRecord row;
  row.reserve(names.size());
  std::size_t name = 0;
  for (int i = 0; i < ReportedFieldCountOf(fit.Diodes); ++i) row.push_back({names[name++], fit.Cell.*CellFieldRows[i].Member});
  row.push_back({names[name++], fit.Rmse});
  for (int p = 0; p < FittedCountOf(fit.Diodes); ++p) {
    const ParameterEstimate& estimate = fit.Estimates[p];
    row.push_back({names[name++], estimate.Held ? OutputValue() : estimate.Low});
    row.push_back({names[name++], estimate.Held ? OutputValue() : estimate.High});
  }
  row.push_back({names[name++], NotesText(fit)});
  row.push_back({names[name++], std::string(fit.ModelNameOf())});
  row.push_back({names[name], StopReasonName(fit.Stop)});
  return row;
}

OutputRecord EmptyFitRow(int diodes) {
  OutputRecord row;
  for (const std::string_view name : FitRowNames(diodes)) row.push_back({name, {}});
  return row;
}

}  // namespace ivcurve
