#include "fit/diode_sensitivity.h"

#include <cmath>
#include <limits>

namespace ivcurve {

CellParameters CellFromFit(const FitVector& x, double S, double T) {
  const double shuntResistance =
      x[ShuntConductanceX] == 0 ? std::numeric_limits<double>::infinity() : 1 / x[ShuntConductanceX];
  return CellParameters{S,         x[PhotocurrentX] / S, x[SeriesResistanceX], shuntResistance,
                        x[IdealityX], T,                 std::exp(x[LogSaturationCurrentX]) / S};
}

exact::Cell SolverCellFromFit(const FitVector& x, double T) {
  using exact::Real;
  return exact::Cell{x[PhotocurrentX], std::exp(static_cast<Real>(x[LogSaturationCurrentX])), x[SeriesResistanceX],
                     x[ShuntConductanceX], static_cast<Real>(x[IdealityX]) * BoltzmannConstant * T / ElementaryCharge};
}

FitVector FitFromCell(const CellParameters& cell) {
  return FitVector{cell.Jph * cell.S, std::log(cell.Jo * cell.S), cell.Rs, 1 / cell.Rsh, cell.n};
}

EquationSlopes SlopesAt(const FitVector& x, double T, double V, double I) {
  using Real = long double;
  const Real n = x[IdealityX];
  const Real thermalVoltage = n * BoltzmannConstant * T / ElementaryCharge;
  const Real saturation = std::exp(static_cast<Real>(x[LogSaturationCurrentX]));
  const Real junction = V - static_cast<Real>(I) * x[SeriesResistanceX];
  const Real grown = std::expm1(junction / thermalVoltage);
  const Real diode = saturation * grown;
  const Real diodeConductance = saturation * (grown + 1) / thermalVoltage;
  const Real conductance = diodeConductance + x[ShuntConductanceX];

  EquationSlopes slopes;
  slopes.F = diode - x[PhotocurrentX] + junction * x[ShuntConductanceX] - I;
  slopes.Gradient[PhotocurrentX] = -1;
  slopes.Gradient[LogSaturationCurrentX] = diode;
  slopes.Gradient[SeriesResistanceX] = -I * conductance;
  slopes.Gradient[ShuntConductanceX] = junction;
  slopes.Gradient[IdealityX] = -diodeConductance * junction / n;
  slopes.Spread = 1 + x[SeriesResistanceX] * conductance;
  return slopes;
}

bool Finite(const EquationSlopes& slopes) {
  if (!std::isfinite(slopes.F) || !std::isfinite(slopes.Spread)) return false;
  for (const long double g : slopes.Gradient) {
    if (!std::isfinite(g)) return false;
  }
  return true;
}

}  // namespace ivcurve
