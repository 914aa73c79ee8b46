#include "core/grid_lag.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/errors.h"

namespace ivcurve {

namespace {

// Enough for "%.17g" of any double: sign, 17 digits, point, "e-308".
constexpr int SignificantTextChars = 32;

}  // namespace

std::vector<GridLag> FindGridLags(const FiguresOfMerit& shown, const ExactFigures& exact) {
  const GridLag compared[] = {
      {"Pmax", "W", shown.Pmax, exact.Pmax},
      {"FF", "", shown.FF, exact.FF},
      {"Roc", "Ohm", shown.Roc, exact.Roc},
      {"Rsc", "Ohm", shown.Rsc, exact.Rsc},
  };
  std::vector<GridLag> lags;
  for (const GridLag& figure : compared) {
    // Written so that a NaN on either side compares false and is left out.
    if (std::fabs(figure.Shown - figure.Exact) > GridLagTolerance * std::fabs(figure.Exact)) {
      lags.push_back(figure);
    }
  }
  return lags;
}

std::vector<GridLag> GridLagsOf(const CellParameters& cell, const FiguresOfMerit& shown, double irradiance) {
  try {
    return FindGridLags(shown, ComputeExactFigures(cell, irradiance));
  } catch (const Exception&) {
    // No exact figures to compare with: the sweep's own errors say why.
    return {};
  }
}

std::string GridLagText(const std::vector<GridLag>& lags, char separator) {
  if (lags.empty()) return {};
  std::string text = "the 1 nA grid lags the exact curve by over 1 %:";
  const char* joint = " ";
  for (const GridLag& lag : lags) {
    text += joint;
    text += std::string(lag.Name) + " exact " + SignificantText(lag.Exact, GridLagDigits, separator);
    if (*lag.Unit != '\0') text += std::string(" ") + lag.Unit;
    joint = ", ";
  }
  return text;
}

std::string SignificantText(double value, int digits, char separator) {
  char text[SignificantTextChars];
  const std::to_chars_result end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
  if (end.ec != std::errc()) return {};
  std::string written(text, end.ptr);
  std::replace(written.begin(), written.end(), '.', separator);
  return written;
}

}  // namespace ivcurve
