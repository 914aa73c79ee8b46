#include "chart/run_log.h"

#include <algorithm>
#include <exception>

#include "core/field_text.h"
#include "core/catalogue.h"

namespace ivcurve {

std::string RunName(const CellParameters* before, const CellParameters& cell, int number) {
  std::string name;
  if (before != nullptr) {
    for (const CellField& field : CellFieldRows) {
      if (before->*field.Member == cell.*field.Member) continue;
      if (!name.empty()) name += ", ";
      name += std::string(field.Name) + " = " + FormatFieldNumber(cell.*field.Member, '.');
    }
  }
  return name.empty() ? "run " + std::to_string(number) : name;
}

std::vector<SweepSample> ExactCurveAcross(const CellParameters& cell, double low, double high) {
  std::vector<double> voltages;
  for (int i = 0; i <= ExactCurveSamples; ++i) voltages.push_back(low + (high - low) * i / ExactCurveSamples);
  std::vector<SweepSample> curve;
  try {
    TraceExactCurve(cell, voltages, [&curve](double V, double I) { curve.push_back({V, I}); });
  } catch (const std::exception&) {
    // The curve as far as it could be traced; the figures' error says why.
  }
  return curve;
}

void TRunLog::Begin(const CellParameters& cell, double low, double high) {
  // A run that failed before its first point left nothing to number: the
  // next run takes its number (Rsh = 0 fails so, and the run after was "3").
  if (!runs_.empty() && !runs_.back().HasPoints() && !runs_.back().Figures) runs_.pop_back();
  const CellParameters* before = runs_.empty() ? nullptr : &runs_.back().Cell;
  const int number = static_cast<int>(runs_.size()) + 1;
  ChartRun run;
  run.Number = number;
  run.Name = RunName(before, cell, number);
  run.Cell = cell;
  run.FirstTag = run.EndTag = nextTag_;
  try {
    run.Exact = ComputeExactFigures(cell);
  } catch (const std::exception& error) {
    run.ExactError = error.what();
  }
  run.ExactCurve = ExactCurveAcross(cell, low, high);
  runs_.push_back(std::move(run));
}

std::uint32_t TRunLog::Add() {
  if (runs_.empty()) return NoRunTag;
  runs_.back().EndTag = nextTag_ + 1;
  return nextTag_++;
}

void TRunLog::Clear() {
  runs_.clear();
  nextTag_ = NoRunTag + 1;
}

RunPoints TRunLog::PointsByRun() const {
  RunPoints points(runs_.size());
  for (std::size_t k = 0; k < runs_.size(); ++k) points[k].resize(runs_[k].EndTag - runs_[k].FirstTag);
  // The runs' stretches of tags ascend and do not overlap.
  points_.ForEachTaggedPoint([&](double x, double y, std::uint32_t tag) {
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), tag,
                                        [](std::uint32_t t, const ChartRun& run) { return t < run.EndTag; });
    if (after == runs_.end() || tag < after->FirstTag) return;  // no run's point
    const auto k = static_cast<std::size_t>(after - runs_.begin());
    points[k][tag - after->FirstTag] = {x, y};
  });
  return points;
}

void TRunLog::Complete(const FiguresOfMerit& figures) {
  if (runs_.empty()) return;
  ChartRun& run = runs_.back();
  run.Figures = figures;
  if (run.Exact) run.Lags = FindGridLags(figures, *run.Exact);
}

void TRunLog::RetraceLast(double low, double high) {
  if (!runs_.empty()) runs_.back().ExactCurve = ExactCurveAcross(runs_.back().Cell, low, high);
}

}  // namespace ivcurve
