#include "window/run_points_csv.h"

#include "io/curve_csv.h"

namespace ivcurve {

std::string RunPointsCsvText(const TRunLog& log) {
  std::string text(RunPointsCsvHeader);
  text += '\n';
  const RunPoints points = log.PointsByRun();
  for (std::size_t k = 0; k < points.size(); ++k) {
    const std::string number = std::to_string(log.Runs()[k].Number) + ",";
    for (const SweepSample& point : points[k]) {
      text += number;
      text += CurveCsvLine(point);
      text += '\n';
    }
  }
  return text;
}

}  // namespace ivcurve
