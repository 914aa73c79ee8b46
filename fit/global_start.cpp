#include "fit/global_start.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ivcurve {
namespace {

using Real = long double;

// Ideality factors from below the ideal diode to past recombination in the
// depletion region, then on to modules, whose cells in series add up theirs.
constexpr std::array<double, 15> GridIdealities{0.7, 0.85, 1, 1.2, 1.4, 1.7, 2, 2.5, 3, 4, 8, 16, 32, 64, 128};
// Where the curve shows no diode (the best I0 is not positive), the start puts
// one in whose current at the highest junction voltage is this share of the
// curve's current range: invisible, yet finite everywhere, so that the local
// search can grow it if the curve wants one.
constexpr double HiddenDiodeShare = 1e-6;
// Shares of the series-resistance ceiling.
constexpr std::array<double, 7> GridSeriesShares{0, 0.05, 0.15, 0.3, 0.5, 0.7, 0.9};

// A pivot of the unit-diagonal normal matrix below this leaves its columns
// dependent to within the rounding of extended precision.
constexpr Real DependentColumns = 1e-18L;

struct Candidate {
  FitVector X;
  Real SumOfSquares;
};

// Least squares for the coefficients of up to three columns against target,
// by Cholesky on the column-scaled normal equations. False when the columns
// are dependent.
template <std::size_t Columns>
bool SolveLinear(const std::vector<std::array<Real, Columns>>& rows, const std::vector<Real>& target,
                 std::array<Real, Columns>& coefficients) {
  std::array<Real, Columns> norm{};
  for (const auto& row : rows) {
    for (std::size_t j = 0; j < Columns; ++j) norm[j] += row[j] * row[j];
  }
  for (Real& value : norm) {
    if (!(value > 0) || !std::isfinite(value)) return false;
    value = std::sqrt(value);
  }
  Real matrix[Columns][Columns] = {};
  Real right[Columns] = {};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = 0; j < Columns; ++j) {
      right[j] += rows[i][j] / norm[j] * target[i];
      for (std::size_t k = 0; k < Columns; ++k) matrix[j][k] += rows[i][j] / norm[j] * rows[i][k] / norm[k];
    }
  }
  for (std::size_t j = 0; j < Columns; ++j) {
    for (std::size_t k = 0; k < j; ++k) matrix[j][j] -= matrix[j][k] * matrix[j][k];
    if (!(matrix[j][j] > DependentColumns)) return false;
    matrix[j][j] = std::sqrt(matrix[j][j]);
    for (std::size_t i = j + 1; i < Columns; ++i) {
      for (std::size_t k = 0; k < j; ++k) matrix[i][j] -= matrix[i][k] * matrix[j][k];
      matrix[i][j] /= matrix[j][j];
    }
  }
  for (std::size_t j = 0; j < Columns; ++j) {
    for (std::size_t k = 0; k < j; ++k) right[j] -= matrix[j][k] * right[k];
    right[j] /= matrix[j][j];
  }
  for (std::size_t j = Columns; j-- > 0;) {
    for (std::size_t k = j + 1; k < Columns; ++k) right[j] -= matrix[k][j] * right[k];
    right[j] /= matrix[j][j];
    coefficients[j] = right[j] / norm[j];
  }
  return true;
}

// The best (Iph, Gsh) coefficients of the columns -1 and d, Gsh kept at or above zero.
bool BestLine(const std::vector<std::array<Real, 3>>& rows, const std::vector<Real>& target,
              std::array<Real, 3>& c) {
  std::vector<std::array<Real, 2>> line;
  for (const auto& row : rows) line.push_back({row[1], row[2]});
  std::array<Real, 2> two{};
  if (SolveLinear(line, target, two) && two[1] >= 0) {
    c = {0, two[0], two[1]};
    return true;
  }
  std::vector<std::array<Real, 1>> level;
  for (const auto& row : rows) level.push_back({row[1]});
  std::array<Real, 1> one{};
  if (!SolveLinear(level, target, one)) return false;
  c = {0, one[0], 0};
  return true;
}

// The best (I0, Iph, Gsh) for one n and Rs, Gsh kept at or above zero.
bool BestLinearPart(const std::vector<SweepSample>& points, double T, double n, double series,
                    Candidate& candidate) {
  const Real thermalVoltage = static_cast<Real>(n) * BoltzmannConstant * T / ElementaryCharge;
  std::vector<std::array<Real, 3>> rows;
  std::vector<Real> target;
  Real highestJunction = -std::numeric_limits<Real>::infinity();
  Real lowestCurrent = points.front().I, highestCurrent = points.front().I;
  for (const SweepSample& p : points) {
    const Real junction = p.V - static_cast<Real>(p.I) * series;
    rows.push_back({std::expm1(junction / thermalVoltage), -1, junction});
    target.push_back(p.I);
    highestJunction = std::max(highestJunction, junction);
    lowestCurrent = std::min<Real>(lowestCurrent, p.I);
    highestCurrent = std::max<Real>(highestCurrent, p.I);
  }
  std::array<Real, 3> c{};
  bool solved = SolveLinear(rows, target, c);
  if (solved && c[2] < 0) {
    std::vector<std::array<Real, 2>> withoutShunt;
    for (const auto& row : rows) withoutShunt.push_back({row[0], row[1]});
    std::array<Real, 2> two{};
    solved = SolveLinear(withoutShunt, target, two);
    c = {two[0], two[1], 0};
  }
  if (!solved || !(c[0] > 0) || !std::isfinite(c[0])) {
    if (!BestLine(rows, target, c)) return false;
    const Real range = highestCurrent > lowestCurrent ? highestCurrent - lowestCurrent : std::fabs(highestCurrent);
    c[0] = HiddenDiodeShare * (range > 0 ? range : 1) / std::exp(std::max<Real>(highestJunction, 0) / thermalVoltage);
    if (!(c[0] > 0)) return false;
  }
  Real sum = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Real r = c[0] * rows[i][0] + c[1] * rows[i][1] + c[2] * rows[i][2] - target[i];
    sum += r * r;
  }
  if (!std::isfinite(sum)) return false;
  candidate.X = FitVector{static_cast<double>(c[1]), static_cast<double>(std::log(c[0])), series,
                          static_cast<double>(c[2]), n};
  candidate.SumOfSquares = sum;
  return std::isfinite(candidate.X[LogSaturationCurrentX]);
}

}  // namespace

std::vector<FitVector> GlobalStarts(const std::vector<SweepSample>& points, double T, double seriesCeiling,
                                    std::size_t count) {
  std::vector<Candidate> candidates;
  for (const double n : GridIdealities) {
    for (const double share : GridSeriesShares) {
      Candidate candidate;
      if (BestLinearPart(points, T, n, share * seriesCeiling, candidate)) candidates.push_back(candidate);
    }
  }
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.SumOfSquares < b.SumOfSquares; });
  std::vector<FitVector> starts;
  for (std::size_t i = 0; i < candidates.size() && i < count; ++i) starts.push_back(candidates[i].X);
  return starts;
}

}  // namespace ivcurve
