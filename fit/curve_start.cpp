#include "fit/curve_start.h"

#include "core/junction.h"
#include "fit/fit_coordinates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ivcurve {
namespace {

// Share of the way from the first point to Voc over which the curve near short
// circuit is taken as a straight line.
constexpr double ShortCircuitShare = 0.25;
// The fewest points a slope is drawn through, so that one noisy point does not decide it.
constexpr std::size_t SlopePoints = 3;
// Points on each side of the zero crossing that give the slope at Voc.
constexpr std::size_t OpenCircuitNeighbours = 2;
// Where the extraction cannot give n: the middle of the usual range 1 to 2.
constexpr double FallbackIdeality = 1.5;
constexpr double LowestStartIdeality = 0.5;
// Modules: up to a hundred cells in series, each with n up to 2.
constexpr double HighestStartIdeality = 200;

struct Line {
  double Intercept;  // at V = 0
  double Slope;
};

// The least-squares line through points [first, last).
Line FitLine(const std::vector<SweepSample>& points, std::size_t first, std::size_t last) {
  long double meanV = 0, meanI = 0;
  const long double count = static_cast<long double>(last - first);
  for (std::size_t i = first; i < last; ++i) {
    meanV += points[i].V / count;
    meanI += points[i].I / count;
  }
  long double spread = 0, joint = 0;
  for (std::size_t i = first; i < last; ++i) {
    spread += (points[i].V - meanV) * (points[i].V - meanV);
    joint += (points[i].V - meanV) * (points[i].I - meanI);
  }
  const long double slope = spread > 0 ? joint / spread : 0;
  return Line{static_cast<double>(meanI - slope * meanV), static_cast<double>(slope)};
}

}  // namespace

std::vector<SweepSample> DistinctVoltagePoints(const std::vector<SweepSample>& points) {
  const auto lower = [](const SweepSample& a, const SweepSample& b) { return a.V < b.V; };
  if (!std::is_sorted(points.begin(), points.end(), lower)) {
    std::vector<SweepSample> sorted = points;
    std::sort(sorted.begin(), sorted.end(), lower);
    return DistinctVoltagePoints(sorted);
  }
  std::vector<SweepSample> distinct;
  for (std::size_t i = 0; i < points.size();) {
    std::size_t j = i;
    long double sum = 0;
    for (; j < points.size() && points[j].V == points[i].V; ++j) sum += points[j].I;
    distinct.push_back({points[i].V, static_cast<double>(sum / static_cast<long double>(j - i))});
    i = j;
  }
  return distinct;
}

std::optional<CurveFeatures> FindCurveFeatures(const std::vector<SweepSample>& measured) {
  const std::vector<SweepSample> points = DistinctVoltagePoints(measured);
  const std::size_t count = points.size();
  if (count < SlopePoints + 1) return std::nullopt;

  // The first crossing from generated (negative) to forward current.
  std::size_t crossing = 0;
  while (crossing + 1 < count && !(points[crossing].I < 0 && points[crossing + 1].I >= 0)) ++crossing;
  CurveFeatures f;
  std::size_t below;  // points [0, below) lie below Voc
  if (crossing + 1 < count) {
    const SweepSample& a = points[crossing];
    const SweepSample& b = points[crossing + 1];
    f.Voc = a.V - a.I * (b.V - a.V) / (b.I - a.I);
    below = crossing + 1;
    const std::size_t first = crossing + 1 > OpenCircuitNeighbours ? crossing + 1 - OpenCircuitNeighbours : 0;
    const std::size_t last = std::min(count, crossing + 1 + OpenCircuitNeighbours);
    f.OpenCircuitSlope = FitLine(points, first, last).Slope;
  } else {
    // The curve ends before open circuit: continue its last stretch.
    if (!(points.back().I < 0)) return std::nullopt;
    const Line last = FitLine(points, count - SlopePoints, count);
    if (!(last.Slope > 0)) return std::nullopt;
    f.Voc = -last.Intercept / last.Slope;
    f.OpenCircuitSlope = last.Slope;
    below = count;
  }

  // Short circuit: a line through the flat start of the lit part.
  std::size_t flat = 0;
  while (flat < below && points[flat].V <= points[0].V + ShortCircuitShare * (f.Voc - points[0].V)) ++flat;
  flat = std::min(below, std::max(flat, SlopePoints));
  if (flat < 2) return std::nullopt;
  const Line start = FitLine(points, 0, flat);
  f.Isc = -start.Intercept;
  f.ShortCircuitSlope = start.Slope;
  if (!(f.Isc > 0) || !(f.Voc > 0)) return std::nullopt;

  f.Vmp = 0;
  f.Imp = 0;
  for (std::size_t i = 0; i < below; ++i) {
    if (points[i].V > 0 && -points[i].V * points[i].I > f.Vmp * f.Imp) {
      f.Vmp = points[i].V;
      f.Imp = -points[i].I;
    }
  }
  return f;
}

FitVector StartFromFeatures(const CurveFeatures& f, double T) {
  const double thermalVoltage = static_cast<double>(exact::ThermalVoltage(1, 1, T, ToolConstants));
  const double shunt = f.ShortCircuitSlope > 0 ? 1 / f.ShortCircuitSlope : std::numeric_limits<double>::infinity();
  const double openCircuitResistance = f.OpenCircuitSlope > 0 ? 1 / f.OpenCircuitSlope : 0;
  const double litAtVoc = f.Isc - f.Voc / shunt;

  // Phang et al.: n*Vt from the maximum power point and the slope at Voc.
  double scaledVoltage = (f.Vmp + openCircuitResistance * f.Imp - f.Voc) /
                         (std::log(f.Isc - f.Vmp / shunt - f.Imp) - std::log(litAtVoc) + f.Imp / litAtVoc);
  double n = scaledVoltage / thermalVoltage;
  if (!std::isfinite(n) || n < LowestStartIdeality || n > HighestStartIdeality) {
    n = FallbackIdeality;
    scaledVoltage = n * thermalVoltage;
  }
  const double reachesVoc = litAtVoc > 0 ? litAtVoc : f.Isc;
  const double logSaturation = std::log(reachesVoc) - f.Voc / scaledVoltage;
  // The slope resistance at Voc is Rs plus the diode's n*Vt/(I0*exp(Voc/(n*Vt))).
  const double series = std::clamp(openCircuitResistance - scaledVoltage / reachesVoc, 0.0, openCircuitResistance);
  const double photocurrent = f.Isc * (1 + series / shunt) +
                              std::exp(logSaturation) * std::expm1(f.Isc * series / scaledVoltage);
  return FitVector{photocurrent, logSaturation, series, 1 / shunt, n};
}

}  // namespace ivcurve
