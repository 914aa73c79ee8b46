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

// The columns of the linear part at one point: exp(d/Vt) - 1, -1, d and
// exp(d/Vt2) - 1, the coefficients I0, Iph, Gsh and I02.
using LinearRow = std::array<Real, 4>;
constexpr int DiodeColumn = 0;
constexpr int PhotocurrentColumn = 1;
constexpr int ShuntColumn = 2;
constexpr int SecondDiodeColumn = 3;

// Two-diode grids: n within the junctions' range 1 to 2 (fit_coordinates.h),
// the second diode at 2, recombination's, or between.
constexpr std::array<double, 6> TwoDiodeIdealities{1, 1.2, 1.4, 1.6, 1.8, 2};
constexpr std::array<double, 2> SecondIdealities{1.5, 2};

// The sum of squares of the linear part with coefficients c.
Real SumOfSquares(const std::vector<LinearRow>& rows, const std::vector<Real>& target, const LinearRow& c) {
  Real sum = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Real r = -target[i];
    for (std::size_t j = 0; j < c.size(); ++j) r += c[j] * rows[i][j];
    sum += r * r;
  }
  return sum;
}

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
  const Real thermalVoltage = exact::ThermalVoltage(n, 1, T, ToolConstants);
  std::vector<LinearRow> rows;
  std::vector<Real> target;
  Real highestJunction = -std::numeric_limits<Real>::infinity();
  Real lowestCurrent = points.front().I, highestCurrent = points.front().I;
  for (const SweepSample& p : points) {
    const Real junction = p.V - static_cast<Real>(p.I) * series;
    rows.push_back({std::expm1(junction / thermalVoltage), -1, junction, 0});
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
  const Real sum = SumOfSquares(rows, target, c);
  if (!std::isfinite(sum)) return false;
  candidate.X = FitVector{static_cast<double>(c[PhotocurrentColumn]), static_cast<double>(std::log(c[DiodeColumn])),
                          series, static_cast<double>(c[ShuntColumn]), n};
  candidate.SumOfSquares = sum;
  return std::isfinite(candidate.X[LogSaturationCurrentX]);
}

// The best (I0, I02, Iph, Gsh) for one n, n2 and Rs, each at or above zero:
// where the full solve gives a negative one, that column is left out in turn.
bool BestTwoDiodePart(const std::vector<SweepSample>& points, const std::vector<double>& scale, double T, double n,
                      double n2, double series, Candidate& candidate) {
  const Real thermalVoltage = exact::ThermalVoltage(n, 1, T, ToolConstants);
  const Real secondVoltage = exact::ThermalVoltage(n2, 1, T, ToolConstants);
  std::vector<LinearRow> rows;
  std::vector<Real> target;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const SweepSample& p = points[i];
    const Real w = scale[i];
    const Real junction = p.V - static_cast<Real>(p.I) * series;
    rows.push_back({w * std::expm1(junction / thermalVoltage), -w, w * junction, w * std::expm1(junction / secondVoltage)});
    target.push_back(w * p.I);
  }
  const auto feasible = [](const LinearRow& c) {
    return c[DiodeColumn] > 0 && c[SecondDiodeColumn] > 0 && c[ShuntColumn] >= 0 && std::isfinite(c[DiodeColumn]) &&
           std::isfinite(c[SecondDiodeColumn]);
  };
  LinearRow c{};
  if (!SolveLinear(rows, {DiodeColumn, PhotocurrentColumn, ShuntColumn, SecondDiodeColumn}, target, c) ||
      !feasible(c)) {
    if (!SolveLinear(rows, {DiodeColumn, PhotocurrentColumn, SecondDiodeColumn}, target, c) || !feasible(c)) {
      return false;
    }
  }
  const Real sum = SumOfSquares(rows, target, c);
  if (!std::isfinite(sum)) return false;
  candidate.X = FitVector{static_cast<double>(c[PhotocurrentColumn]),
                          static_cast<double>(std::log(c[DiodeColumn])),
                          series,
                          static_cast<double>(c[ShuntColumn]),
                          n,
                          static_cast<double>(std::log(c[SecondDiodeColumn])),
                          n2};
  candidate.SumOfSquares = sum;
  return true;
}

std::vector<FitVector> Best(std::vector<Candidate> candidates, std::size_t count) {
  std::sort(candidates.begin(), candidates.end(),
            [](const Candidate& a, const Candidate& b) { return a.SumOfSquares < b.SumOfSquares; });
  std::vector<FitVector> starts;
  for (std::size_t i = 0; i < candidates.size() && i < count; ++i) starts.push_back(candidates[i].X);
  return starts;
}

}  // namespace

std::vector<FitVector> TwoDiodeStarts(const std::vector<SweepSample>& points, const std::vector<double>& scale,
                                      double T, double seriesCeiling, std::size_t count) {
  std::vector<Candidate> candidates;
  for (const double n : TwoDiodeIdealities) {
    for (const double n2 : SecondIdealities) {
      for (const double share : GridSeriesShares) {
        Candidate candidate;
        if (BestTwoDiodePart(points, scale, T, n, n2, share * seriesCeiling, candidate)) {
          candidates.push_back(candidate);
        }
      }
    }
  }
  return Best(std::move(candidates), count);
}

std::vector<FitVector> GlobalStarts(const std::vector<SweepSample>& points, double T, double seriesCeiling,
                                    std::size_t count) {
  std::vector<Candidate> candidates;
  for (const double n : GridIdealities) {
    for (const double share : GridSeriesShares) {
      Candidate candidate;
      if (BestLinearPart(points, T, n, share * seriesCeiling, candidate)) candidates.push_back(candidate);
    }
  }
  return Best(std::move(candidates), count);
}

}  // namespace ivcurve
