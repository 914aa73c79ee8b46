/*
 * Converts between a cell's densities per area and the vector the search moves in, and sets the
 * limits of that vector. The vector's length alone tells the two conversions out of it whether a
 * second diode is present, so it must be five or seven entries long.
 */
#include "fit/fit_coordinates.h"

#include <cmath>

namespace ivcurve {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

}  // namespace

// The logarithms have no lower limit, since exp never turns them into a negative current.
FitVector FitLowerBounds(int diodes) {
  if (diodes == 2) return FitVector{0, -Infinity, 0, 0, LowestJunctionIdeality, -Infinity, LowestJunctionIdeality};
  return FitVector{0, -Infinity, 0, 0, LowestFitIdeality};
}

FitVector FitUpperBounds(int diodes) {
  FitVector upper(DimensionOf(diodes), Infinity);
  // A single-diode n keeps no upper limit; only the two-diode pair is capped.
  if (diodes == 2) upper[IdealityX] = upper[SecondIdealityX] = HighestJunctionIdeality;
  return upper;
}

CellParameters CellFromFit(const FitVector& x, double S, double T) {
  // Zero conductance means no shunt and is mapped explicitly to an infinite Rsh.
  const double shuntResistance = x[ShuntConductanceX] == 0 ? Infinity : 1 / x[ShuntConductanceX];
  CellParameters cell{S,         x[PhotocurrentX] / S, x[SeriesResistanceX], shuntResistance,
                      x[IdealityX], T,                 std::exp(x[LogSaturationCurrentX]) / S};
  if (x.size() == TwoDiodeDimension) {
    cell.Jo2 = std::exp(x[LogSecondSaturationCurrentX]) / S;
    cell.n2 = x[SecondIdealityX];
  }
  return cell;
}

exact::Cell SolverCellFromFit(const FitVector& x, double T) {
  using exact::Real;
  exact::Cell cell{x[PhotocurrentX], std::exp(static_cast<Real>(x[LogSaturationCurrentX])), x[SeriesResistanceX],
                   x[ShuntConductanceX], exact::ThermalVoltage(x[IdealityX], 1, T, ToolConstants)};
  if (x.size() == TwoDiodeDimension) {
    cell.I02 = std::exp(static_cast<Real>(x[LogSecondSaturationCurrentX]));
    cell.Vt2 = exact::ThermalVoltage(x[SecondIdealityX], 1, T, ToolConstants);
  }
  return cell;
}

// Inverse of CellFromFit: S 0.5, Jph 0.01 and Rsh 50000 give Iph 0.005 and Gsh 2e-5, and an
// infinite Rsh gives Gsh 0. The saturation currents must be positive for their logarithms to be
// finite.
FitVector FitFromCell(const CellParameters& cell, int diodes) {
  FitVector x{cell.Jph * cell.S, std::log(cell.Jo * cell.S), cell.Rs, 1 / cell.Rsh, cell.n};
  if (diodes == 2) {
    x.push_back(std::log(cell.Jo2 * cell.S));
    x.push_back(cell.n2);
  }
  return x;
}

}  // namespace ivcurve
