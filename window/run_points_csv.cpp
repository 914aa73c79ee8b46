#include "window/run_points_csv.h"

#include "io/curve_csv.h"

namespace ivcurve {

std::string RunPointsCsvText(const std::vector<ChartRun>& runs) {
  std::string text(RunPointsCsvHeader);
  text += '\n';
  for (const ChartRun& run : runs) {
    const std::string number = std::to_string(run.Number) + ",";
    for (const SweepSample& point : run.Points) {
      text += number;
      text += CurveCsvLine(point);
      text += '\n';
    }
  }
  return text;
}

}  // namespace ivcurve
