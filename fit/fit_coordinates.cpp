#include "fit/fit_coordinates.h"

#include <cmath>

namespace ivcurve {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

}  // namespace

FitVector FitLowerBounds() { return FitVector{0, -Infinity, 0, 0, LowestFitIdeality}; }

FitVector FitUpperBounds() { return FitVector(SingleDiodeDimension, Infinity); }

CellParameters CellFromFit(const FitVector& x, double S, double T) {
  const double shuntResistance = x[ShuntConductanceX] == 0 ? Infinity : 1 / x[ShuntConductanceX];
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

}  // namespace ivcurve
