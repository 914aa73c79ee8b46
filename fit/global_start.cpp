#include "fit/global_start.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "fit/dense_linear_algebra.h"
#include "fit/fit_coordinates.h"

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

// The columns of the linear part at one point: exp(d/Vt) - 1, -1 and d, the
// coefficients I0, Iph and Gsh.
using LinearRow = std::array<Real, 3>;
constexpr int DiodeColumn = 0;
constexpr int PhotocurrentColumn = 1;
constexpr int ShuntColumn = 2;

// Least squares for the coefficients of the chosen columns against target (the
// others zero), by Cholesky on the column-scaled normal equations. False when
// the columns are dependent.
bool SolveLinear(const std::vector<LinearRow>& rows, const std::vector<int>& columns, const std::vector<Real>& target,
                 LinearRow& coefficients) {
  const int count = static_cast<int>(columns.size());
  dense::Vector norm(count, 0);
  for (const LinearRow& row : rows) {
    for (int j = 0; j < count; ++j) norm[j] += row[columns[j]] * row[columns[j]];
  }
  for (Real& value : norm) {
    if (!(value > 0) || !std::isfinite(value)) return false;
    value = std::sqrt(value);
  }
  dense::Matrix matrix(count);
  dense::Vector right(count, 0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (int j = 0; j < count; ++j) {
      const Real scaled = rows[i][columns[j]] / norm[j];
      right[j] += scaled * target[i];
      for (int k = 0; k < count; ++k) matrix(j, k) += scaled * rows[i][columns[k]] / norm[k];
    }
  }
  if (!dense::SolveCholesky(matrix, right, DependentColumns)) return false;
  coefficients = {};
  for (int j = 0; j < count; ++j) coefficients[columns[j]] = right[j] / norm[j];
  return true;
}

// The best (I0, Iph, Gsh) for one n and Rs, Gsh kept at or above zero.
bool BestLinearPart(const std::vector<SweepSample>& points, double T, double n, double series,
                    Candidate& candidate) {
  const Real thermalVoltage = static_cast<Real>(n) * BoltzmannConstant * T / ElementaryCharge;
  std::vector<LinearRow> rows;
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
  LinearRow c{};
  bool solved = SolveLinear(rows, {DiodeColumn, PhotocurrentColumn, ShuntColumn}, target, c);
  if (solved && c[ShuntColumn] < 0) solved = SolveLinear(rows, {DiodeColumn, PhotocurrentColumn}, target, c);
  if (!solved || !(c[DiodeColumn] > 0) || !std::isfinite(c[DiodeColumn])) {
    // No diode shows: the best line (a level where the shunt would come out
    // negative), with a diode too small to see put in.
    const bool line = SolveLinear(rows, {PhotocurrentColumn, ShuntColumn}, target, c) && c[ShuntColumn] >= 0;
    if (!line && !SolveLinear(rows, {PhotocurrentColumn}, target, c)) return false;
    const Real range = highestCurrent > lowestCurrent ? highestCurrent - lowestCurrent : std::fabs(highestCurrent);
    c[DiodeColumn] =
        HiddenDiodeShare * (range > 0 ? range : 1) / std::exp(std::max<Real>(highestJunction, 0) / thermalVoltage);
    if (!(c[DiodeColumn] > 0)) return false;
  }
  Real sum = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Real r = -target[i];
    for (int j = 0; j < 3; ++j) r += c[j] * rows[i][j];
    sum += r * r;
  }
  if (!std::isfinite(sum)) return false;
  candidate.X = FitVector{static_cast<double>(c[PhotocurrentColumn]), static_cast<double>(std::log(c[DiodeColumn])),
                          series, static_cast<double>(c[ShuntColumn]), n};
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
