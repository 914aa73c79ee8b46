#pragma once

// Plausible cells and their curves for the fit's tests and benchmark: exact
// curves from ExactCurrent, and the same with Gaussian noise on the current.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/cell_model.h"
#include "core/exact_curve.h"
#include "core/sweep.h"

namespace ivcurve::testing {

// Silicon-like cells from a 0.1 cm^2 test diode to a 100 cm^2 wafer (Isc from
// 1.5 mA to 4 A), n from 1 to 2.2, Rs dropping 2 to 15 % of Voc at Isc, shunt
// currents at Voc of 0.03 to 3 % of Isc, 280 to 330 K.
// Columns: S (cm^2), Jph (A/cm^2), Rs (Ohm), Rsh (Ohm), n, T (K), Jo (A/cm^2).
inline const std::vector<CellParameters> PlausibleCells{
    {0.5, 10e-3, 10, 50e3, 1.5, 300, 1e-12},  // the window's default cell
    {1, 35e-3, 1.0, 3000, 1.0, 300, 1e-12},
    {1, 30e-3, 2.0, 1500, 1.2, 300, 3e-11},
    {1, 25e-3, 0.5, 5000, 1.5, 300, 1e-9},
    {1, 20e-3, 3.0, 800, 2.0, 300, 1e-7},
    {4, 38e-3, 0.2, 1000, 1.1, 298.15, 5e-12},
    {4, 32e-3, 0.4, 400, 1.3, 310, 1e-10},
    {25.5, 30e-3, 0.036, 54, 1.48, 306.15, 1.3e-8},  // near the RTC France cell
    {100, 40e-3, 0.005, 50, 1.05, 298.15, 2e-12},
    {100, 36e-3, 0.01, 20, 1.25, 320, 5e-10},
    {0.1, 15e-3, 50, 1e5, 1.8, 300, 5e-9},
    {0.25, 12e-3, 20, 2e5, 1.6, 290, 2e-10},
    {2, 22e-3, 1.5, 2000, 1.4, 330, 2e-9},
    {10, 34e-3, 0.05, 300, 1.0, 300, 3e-13},
    {10, 28e-3, 0.1, 150, 1.7, 305, 1e-8},
    {0.5, 18e-3, 5, 20e3, 2.2, 300, 5e-7},
    {1, 15e-3, 4, 1e4, 1.9, 280, 1e-8},
    {50, 38e-3, 0.01, 100, 1.15, 300, 3e-11},
    {3, 26e-3, 0.8, 700, 1.35, 315, 1e-9},
    {0.8, 33e-3, 1.2, 6000, 1.05, 300, 3e-12},
    {1.5, 24e-3, 2.5, 1200, 1.6, 300, 5e-9},
    {6, 30e-3, 0.15, 500, 1.25, 295, 1e-10},
    {20, 29e-3, 0.03, 120, 1.45, 300, 5e-9},
    {0.3, 20e-3, 15, 4e4, 1.3, 300, 5e-11},
};

// The exact current at count voltages spaced evenly from low to high.
inline std::vector<SweepSample> ExactCurve(const CellParameters& cell, double low, double high, int count) {
  std::vector<SweepSample> points;
  for (int i = 0; i < count; ++i) {
    const double V = low + (high - low) * i / (count - 1);
    points.push_back({V, ExactCurrent(cell, V)});
  }
  return points;
}

// The exact curve from 0 V to Voc.
inline std::vector<SweepSample> ExactCurveToVoc(const CellParameters& cell, int count) {
  return ExactCurve(cell, 0, ComputeExactFigures(cell).Voc, count);
}

// Gaussian noise of standard deviation sigma, the same on every platform: a
// fixed generator and Box-Muller rather than the library's distribution.
class GaussianNoise {
 public:
  explicit GaussianNoise(std::uint64_t seed) : engine_(seed) {}
  double operator()(double sigma) {
    constexpr double TwoPi = 6.283185307179586;
    const double u1 = (static_cast<double>(engine_() >> 11) + 1) / 9007199254740993.0;  // (0, 1]
    const double u2 = static_cast<double>(engine_() >> 11) / 9007199254740992.0;        // [0, 1)
    return sigma * std::sqrt(-2 * std::log(u1)) * std::cos(TwoPi * u2);
  }

 private:
  std::mt19937_64 engine_;
};

// Noise relative to Isc, the usual way a tracer's error is quoted.
constexpr double TracerNoiseShare = 1e-3;

inline std::vector<SweepSample> NoisyCurveToVoc(const CellParameters& cell, int count, GaussianNoise& noise) {
  std::vector<SweepSample> points = ExactCurveToVoc(cell, count);
  const double sigma = TracerNoiseShare * ComputeExactFigures(cell).Isc;
  for (SweepSample& p : points) p.I += noise(sigma);
  return points;
}

}  // namespace ivcurve::testing
