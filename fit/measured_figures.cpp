#include "fit/measured_figures.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/field_text.h"
#include "core/figures_of_merit.h"
#include "fit/curve_start.h"

namespace ivcurve {
namespace {

constexpr double Percent = 100;
// Golden-section steps that bring the maximum-power point's bracket below a
// double's resolution of the window.
constexpr int GoldenSteps = 80;
constexpr int BisectionSteps = 80;
constexpr int PowerSamples = 64;  // first pass over the window, before the golden section

// A point with the generated current, as the figures count it.
struct GeneratedPoint {
  double V;
  double G;  // A, -I
};

constexpr int MaxDegree = std::max(MaxPowerDegree, OpenCircuitDegree);
using Coefficients = std::array<long double, MaxDegree + 1>;

// The least squares polynomial of degree d of y in x, x taken as
// (x - centre) / scale so that the normal equations stay well conditioned.
struct Polynomial {
  Coefficients C{};
  int Degree = 0;
  long double Centre = 0, Scale = 1;

  long double operator()(long double x) const {
    const long double t = (x - Centre) / Scale;
    long double value = 0;
    for (int k = Degree; k >= 0; --k) value = value * t + C[k];
    return value;
  }
};

Polynomial FitPolynomial(const std::vector<long double>& x, const std::vector<long double>& y, int degree) {
  Polynomial p;
  p.Degree = std::min<int>(degree, static_cast<int>(x.size()) - 1);
  const auto [low, high] = std::minmax_element(x.begin(), x.end());
  p.Centre = (*low + *high) / 2;
  p.Scale = *high > *low ? (*high - *low) / 2 : 1;
  const int m = p.Degree + 1;
  std::array<std::array<long double, MaxDegree + 2>, MaxDegree + 1> a{};
  for (std::size_t i = 0; i < x.size(); ++i) {
    const long double t = (x[i] - p.Centre) / p.Scale;
    std::array<long double, MaxDegree + 1> powers{};
    powers[0] = 1;
    for (int k = 1; k < m; ++k) powers[k] = powers[k - 1] * t;
    for (int r = 0; r < m; ++r) {
      for (int c = 0; c < m; ++c) a[r][c] += powers[r] * powers[c];
      a[r][m] += powers[r] * y[i];
    }
  }
  for (int col = 0; col < m; ++col) {  // Gauss-Jordan with partial pivoting
    int pivot = col;
    for (int r = col + 1; r < m; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    std::swap(a[col], a[pivot]);
    if (a[col][col] == 0) continue;
    for (int r = 0; r < m; ++r) {
      if (r == col) continue;
      const long double factor = a[r][col] / a[col][col];
      for (int c = col; c <= m; ++c) a[r][c] -= factor * a[col][c];
    }
  }
  for (int k = 0; k < m; ++k) p.C[k] = a[k][k] != 0 ? a[k][m] / a[k][k] : 0;
  return p;
}

// The indices of the points nearest to x0 in key, at least `least`, and all
// those within `window` of it.
std::vector<std::size_t> Nearest(const std::vector<double>& key, double x0, double window, std::size_t least) {
  std::vector<std::size_t> order(key.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return std::fabs(key[a] - x0) < std::fabs(key[b] - x0); });
  std::size_t count = std::min(least, order.size());
  while (count < order.size() && std::fabs(key[order[count]] - x0) <= window) ++count;
  order.resize(count);
  return order;
}

std::string VoltageSpan(const std::vector<GeneratedPoint>& points) {
  return "its voltages run from " + FormatFieldNumber(points.front().V, '.') + " V to " +
         FormatFieldNumber(points.back().V, '.') + " V";
}

// The voltage where the generated current first falls through zero, by the
// line between the two points that bracket it.
std::optional<double> CrudeOpenCircuit(const std::vector<GeneratedPoint>& points) {
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const GeneratedPoint& a = points[i];
    const GeneratedPoint& b = points[i + 1];
    if (a.G >= 0 && b.G < 0) return a.V + (b.V - a.V) * a.G / (a.G - b.G);
  }
  return std::nullopt;
}

double ShortCircuitCurrent(const std::vector<GeneratedPoint>& points, double scale) {
  std::vector<double> voltages;
  for (const GeneratedPoint& p : points) voltages.push_back(p.V);
  std::vector<long double> x, y;
  for (const std::size_t i : Nearest(voltages, 0, ShortCircuitWindowShare * scale, MinLocalPoints)) {
    x.push_back(points[i].V);
    y.push_back(points[i].G);
  }
  return static_cast<double>(FitPolynomial(x, y, 1)(0));
}

double OpenCircuitVoltage(const std::vector<GeneratedPoint>& points, double crude) {
  std::vector<double> voltages;
  for (const GeneratedPoint& p : points) voltages.push_back(p.V);
  std::vector<long double> v, g;
  for (const std::size_t i : Nearest(voltages, crude, OpenCircuitWindowShare * crude, MinOpenCircuitPoints)) {
    v.push_back(points[i].V);
    g.push_back(points[i].G);
  }
  const Polynomial current = FitPolynomial(v, g, OpenCircuitDegree);
  // The zero between the window's ends where the fit changes sign there, else the crude one.
  long double low = *std::min_element(v.begin(), v.end()), high = *std::max_element(v.begin(), v.end());
  if ((current(low) > 0) == (current(high) > 0)) return crude;
  for (int k = 0; k < BisectionSteps; ++k) {
    const long double middle = (low + high) / 2;
    ((current(middle) > 0) == (current(low) > 0) ? low : high) = middle;
  }
  return static_cast<double>((low + high) / 2);
}

struct PowerPoint {
  double Vmp;
  double Pmax;
};

PowerPoint MaximumPower(const std::vector<GeneratedPoint>& points, std::size_t largest) {
  const double floor = MaxPowerWindowShare * points[largest].V * points[largest].G;
  std::size_t first = largest, last = largest;
  while (first > 0 && points[first - 1].V * points[first - 1].G >= floor) --first;
  while (last + 1 < points.size() && points[last + 1].V * points[last + 1].G >= floor) ++last;
  const auto power = [&](std::size_t i) { return points[i].V * points[i].G; };
  while (last - first + 1 < static_cast<std::size_t>(MinPowerPoints) && (first > 0 || last + 1 < points.size())) {
    const bool left = first > 0 && (last + 1 == points.size() || power(first - 1) >= power(last + 1));
    if (left) {
      --first;
    } else {
      ++last;
    }
  }
  std::vector<long double> v, p;
  for (std::size_t i = first; i <= last; ++i) {
    v.push_back(points[i].V);
    p.push_back(static_cast<long double>(points[i].V) * points[i].G);
  }
  const Polynomial fitted = FitPolynomial(v, p, MaxPowerDegree);
  long double low = points[first].V, high = points[last].V;
  long double best = low;
  for (int k = 0; k <= PowerSamples; ++k) {
    const long double at = low + (high - low) * k / PowerSamples;
    if (fitted(at) > fitted(best)) best = at;
  }
  const long double step = (high - low) / PowerSamples;
  low = std::max(low, best - step);
  high = std::min(high, best + step);
  const long double ratio = (std::sqrt(5.0L) - 1) / 2;
  for (int k = 0; k < GoldenSteps; ++k) {
    const long double a = high - ratio * (high - low), b = low + ratio * (high - low);
    if (fitted(a) < fitted(b)) {
      low = a;
    } else {
      high = b;
    }
  }
  const long double vmp = (low + high) / 2;
  return {static_cast<double>(vmp), static_cast<double>(fitted(vmp))};
}

}  // namespace

MeasuredFigures ComputeMeasuredFigures(const std::vector<SweepSample>& measured, std::optional<double> S,
                                       std::optional<double> irradiance) {
  MeasuredFigures figures;
  std::vector<GeneratedPoint> points;
  for (const SweepSample& p : DistinctVoltagePoints(measured)) points.push_back({p.V, -p.I});
  if (points.size() < static_cast<std::size_t>(MinLocalPoints)) {
    figures.Missing.push_back("the curve has fewer than " + std::to_string(MinLocalPoints) + " distinct voltages");
    return figures;
  }
  const std::optional<double> crudeVoc = CrudeOpenCircuit(points);
  const double scale = crudeVoc && *crudeVoc > 0 ? *crudeVoc : points.back().V;
  const double reach = ShortCircuitWindowShare * std::fabs(scale);
  if (points.front().V <= reach && points.back().V >= -reach) {
    figures.Isc = ShortCircuitCurrent(points, scale);
  } else {
    figures.Missing.push_back("Isc: the curve does not reach short circuit (0 V); " + VoltageSpan(points));
  }
  if (crudeVoc && *crudeVoc > 0) {
    figures.Voc = OpenCircuitVoltage(points, *crudeVoc);
  } else {
    figures.Missing.push_back(crudeVoc ? "Voc: the current changes sign at no positive voltage"
                                       : "Voc: the current does not change sign; the curve does not reach open circuit");
  }
  std::size_t largest = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i].V * points[i].G > points[largest].V * points[largest].G) largest = i;
  }
  if (!(points[largest].V * points[largest].G > 0)) {
    figures.Missing.push_back("Pmax: the curve delivers no power (V times the generated current is never positive)");
  } else if (largest == 0 || largest + 1 == points.size()) {
    figures.Missing.push_back(std::string("Pmax: the power is largest at the curve's ") +
                              (largest == 0 ? "first" : "last") +
                              " voltage; the curve does not reach past the maximum-power point");
  } else {
    const PowerPoint power = MaximumPower(points, largest);
    figures.Pmax = power.Pmax;
    figures.Vmp = power.Vmp;
    figures.Imp = power.Pmax / power.Vmp;
  }
  figures.FF = figures.Pmax / (figures.Isc * figures.Voc);
  if (S) {
    figures.Jsc = figures.Isc / *S;
    if (irradiance) figures.Efficiency = Percent * figures.Pmax / (IncidentPowerDensityOf(*irradiance) * *S);
  }
  return figures;
}

}  // namespace ivcurve
