#include "run/measured_curve.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "fit/fit_cell.h"

namespace ivcurve {
namespace {

std::vector<std::string> UnitWarnings(const std::vector<SweepSample>& points) {
  bool largeCurrent = false, largeVoltage = false;
  for (const SweepSample& p : points) {
    largeCurrent = largeCurrent || std::fabs(p.I) > LargestLikelyCurrent;
    largeVoltage = largeVoltage || std::fabs(p.V) > LargestLikelyVoltage;
  }
  std::vector<std::string> warnings;
  if (largeCurrent) {
    warnings.push_back("the file holds currents above 1 kA: if they are not in amperes, give the unit in the "
                       "header, as in 'I (mA)'");
  }
  if (largeVoltage) {
    warnings.push_back("the file holds voltages above 10 kV: if they are not in volts, give the unit in the "
                       "header, as in 'V (mV)'");
  }
  return warnings;
}

std::size_t DistinctCount(const std::vector<SweepSample>& points) {
  std::vector<double> voltages;
  voltages.reserve(points.size());
  for (const SweepSample& p : points) voltages.push_back(p.V);
  std::sort(voltages.begin(), voltages.end());
  return static_cast<std::size_t>(std::unique(voltages.begin(), voltages.end()) - voltages.begin());
}

std::string DistinctVoltages(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " distinct voltage" : " distinct voltages") + "; the fit needs at least " +
         std::to_string(MinDistinctVoltages);
}

// The scans of a file without a column of them: its parts between reversals,
// named by their direction.
std::vector<MeasuredScan> ScansOfReversals(MeasuredScan whole) {
  const std::vector<std::size_t> ends = VoltageReversals(whole.Points);
  if (ends.empty()) return {std::move(whole)};
  std::vector<MeasuredScan> scans;
  std::size_t begin = 0;
  for (std::size_t k = 0; k <= ends.size(); ++k) {
    const std::size_t end = k < ends.size() ? ends[k] + 1 : whole.Points.size();
    MeasuredScan scan;
    scan.Points.assign(whole.Points.begin() + static_cast<std::ptrdiff_t>(begin),
                       whole.Points.begin() + static_cast<std::ptrdiff_t>(end));
    scan.Name = "scan " + std::to_string(k + 1) + (IsReverseScan(scan.Points) ? " (reverse)" : " (forward)");
    if (DistinctCount(scan.Points) < static_cast<std::size_t>(MinDistinctVoltages)) return {std::move(whole)};
    scans.push_back(std::move(scan));
    begin = end;
  }
  return scans;
}

MeasuredCurve CurveOf(MeasuredScan scan, const MeasuredCurveRequest& request) {
  MeasuredCurve curve;
  curve.Scan = std::move(scan.Name);
  curve.ConventionFound = !request.Current;
  curve.Convention = request.Current ? *request.Current : ConventionOfCurve(scan.Points);
  curve.Warnings = UnitWarnings(scan.Points);
  curve.Points = CountedForward(std::move(scan.Points), curve.Convention);
  return curve;
}

}  // namespace

std::vector<std::size_t> VoltageReversals(const std::vector<SweepSample>& points) {
  if (points.size() < 2) return {};
  const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                               [](const SweepSample& a, const SweepSample& b) { return a.V < b.V; });
  const double turn = ReversalShare * (high->V - low->V);
  std::vector<std::size_t> ends;
  std::size_t start = 0, extreme = 0;
  int direction = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double V = points[i].V;
    if (direction == 0) {
      if (std::fabs(V - points[start].V) > turn) {
        direction = V > points[start].V ? 1 : -1;
        extreme = i;
      }
    } else if ((V - points[extreme].V) * direction > 0) {
      extreme = i;
    } else if ((points[extreme].V - V) * direction > turn) {
      ends.push_back(extreme);
      direction = -direction;
      extreme = i;
    }
  }
  return ends;
}

bool IsReverseScan(const std::vector<SweepSample>& points) {
  return points.size() > 1 && points.back().V < points.front().V;
}

MeasuredCurves ReadMeasuredCurves(std::streambuf& input, const MeasuredCurveRequest& request) {
  MeasuredFile file = ReadMeasuredFile(input, request.File);
  std::vector<MeasuredScan> scans = std::move(file.Scans);
  if (scans.size() == 1 && scans.front().Name.empty()) scans = ScansOfReversals(std::move(scans.front()));
  MeasuredCurves curves;
  for (MeasuredScan& scan : scans) {
    const std::size_t distinct = DistinctCount(scan.Points);
    if (distinct < static_cast<std::size_t>(MinDistinctVoltages)) {
      const std::string where = scan.Name.empty() ? "line " + std::to_string(file.LastLine) + ": the curve"
                                                  : "scan '" + scan.Name + "'";
      throw EMeasuredCurveError(where + " ends with " + DistinctVoltages(distinct));
    }
    curves.Curves.push_back(CurveOf(std::move(scan), request));
  }
  curves.Metadata = file.Metadata;
  curves.AreaFromFile = file.AreaFromFile;
  curves.Warnings = std::move(file.Warnings);
  curves.Notes = std::move(file.Notes);
  return curves;
}

MeasuredCurve ReadMeasuredCurve(std::streambuf& input, const MeasuredCurveRequest& request) {
  MeasuredCurves curves = ReadMeasuredCurves(input, request);
  MeasuredCurve curve = std::move(curves.Curves.front());
  std::vector<std::string> warnings = std::move(curves.Warnings);
  warnings.insert(warnings.end(), curves.Notes.begin(), curves.Notes.end());
  if (curves.Curves.size() > 1) {
    warnings.push_back("the file holds " + std::to_string(curves.Curves.size()) + " scans; this is the first, '" +
                       curve.Scan + "'");
  }
  warnings.insert(warnings.end(), curve.Warnings.begin(), curve.Warnings.end());
  curve.Warnings = std::move(warnings);
  return curve;
}

MeasuredCurve ReadMeasuredCurve(std::string_view text, const MeasuredCurveRequest& request) {
  std::stringbuf buffer{std::string(text)};
  return ReadMeasuredCurve(buffer, request);
}

std::string ConventionSentence(const MeasuredCurve& curve) {
  const bool generated = curve.Convention == CurrentConvention::Generated;
  const std::string reading = generated ? "read as generated current (positive for a lit cell)"
                                        : "read as forward current (negative for a lit cell)";
  if (!curve.ConventionFound) return "the current is " + reading + ", as asked";
  return std::string(generated ? "the current falls with the voltage: " : "the current rises with the voltage: ") +
         reading;
}

}  // namespace ivcurve
