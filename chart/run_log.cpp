#include "chart/run_log.h"

#include <array>
#include <string_view>

#include "core/field_text.h"
#include "run/simulation.h"

namespace ivcurve {

std::string RunName(const CellParameters* before, const CellParameters& cell, int number) {
  std::string name;
  if (before != nullptr) {
    const std::array<double, InputFieldCount> was = {before->S,  before->Jph, before->Rs,
                                                     before->Rsh, before->n,  before->T,
                                                     before->Jo};
    const std::array<double, InputFieldCount> is = {cell.S, cell.Jph, cell.Rs, cell.Rsh,
                                                    cell.n, cell.T,   cell.Jo};
    for (std::size_t i = 0; i < is.size(); ++i) {
      if (was[i] == is[i]) continue;
      if (!name.empty()) name += ", ";
      name += std::string(ParameterNames[i]) + " = " + FormatFieldNumber(is[i], '.');
    }
  }
  return name.empty() ? "run " + std::to_string(number) : name;
}

void TRunLog::Begin(const CellParameters& cell) {
  const CellParameters* before = runs_.empty() ? nullptr : &runs_.back().Cell;
  const int number = static_cast<int>(runs_.size()) + 1;
  ChartRun run;
  run.Number = number;
  run.Name = RunName(before, cell, number);
  run.Cell = cell;
  runs_.push_back(std::move(run));
}

void TRunLog::Add(const SweepSample& point) {
  if (!runs_.empty()) runs_.back().Points.push_back(point);
}

void TRunLog::Complete(const FiguresOfMerit& figures) {
  if (!runs_.empty()) runs_.back().Figures = figures;
}

}  // namespace ivcurve
