#pragma once

// Where the sweep's 1 nA search grid departs from the cell's exact curve. At
// every voltage the grid's current is the first grid point that the model
// current no longer exceeds, climbing from the last sample's current: where
// the curve is flat (reverse bias, or a voltage step so fine that a sample's
// true change is below the grid's 1 nA), the grid's current lags the true one,
// and the figures taken from it (Pmax, FF, the slope resistances) lag too.
// The shown figures stay the grid's; this says by how much they lag.
//
// Examples (the default cell but for the field named):
//   defaults:        no figure off by more than 1 %
//   Rs = 2:          Rsc 999999.999658994 Ohm, exact 50001.958 Ohm
//   V step 1e-6 V:   Pmax 0.0031667 W, exact 0.003455 W; FF and Rsc too

#include <optional>
#include <string>
#include <vector>

#include "core/exact_curve.h"
#include "core/figures_of_merit.h"

namespace ivcurve {

// A figure lags when it departs from the exact one by more than this share of
// the exact one's magnitude.
constexpr double GridLagTolerance = 0.01;

// The exact figures of a lag note: enough digits to tell them from the grid's.
constexpr int GridLagDigits = 6;

struct GridLag {
  const char* Name;  // "Pmax", "FF", "Roc" or "Rsc"
  const char* Unit;  // "W", "" or "Ohm"
  double Shown;      // the grid's figure
  double Exact;      // the exact curve's
};

// The figures of Pmax, FF, Roc and Rsc, in that order, that lag the exact ones
// by more than GridLagTolerance; a figure undefined on either side (NaN) is
// not compared.
std::vector<GridLag> FindGridLags(const FiguresOfMerit& shown, const ExactFigures& exact);

// FindGridLags against the cell's exact figures at the irradiance in W/m^2;
// none when the exact curve has no figures (it never crosses zero current).
std::vector<GridLag> GridLagsOf(const CellParameters& cell, const FiguresOfMerit& shown, double irradiance);

// The one line that says so, the exact values written with the separator
// given; empty when nothing lags:
//   "the 1 nA grid lags the exact curve by over 1 %: Rsc exact 50002 Ohm"
std::string GridLagText(const std::vector<GridLag>& lags, char separator);

// The value with `digits` significant digits as "%.*g" writes it in the C
// locale, the separator given, whatever the C library's locale:
// 0.0049990002, 4 -> "0.004999".
std::string SignificantText(double value, int digits, char separator);

}  // namespace ivcurve
