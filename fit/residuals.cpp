#include "fit/residuals.h"

#include <cmath>
#include <limits>
#include <memory>

#include "fit/fit_coordinates.h"
#include "fit/model_current.h"

namespace ivcurve {
namespace {

using exact::Real;

// The factor that turns a residual in A into its weighted one.
Real WeightOf(Real measured, Weights weights) { return weights == Weights::Absolute ? 1 : 1 / std::fabs(measured); }

}  // namespace

std::string WeightsName(Weights weights) {
  switch (weights) {
    case Weights::Absolute: return "absolute";
    case Weights::Relative: return "relative";
    case Weights::Log: return "log";
  }
  return {};
}

std::optional<Weights> FindWeights(std::string_view name) {
  for (const Weights w : {Weights::Absolute, Weights::Relative, Weights::Log}) {
    if (WeightsName(w) == name) return w;
  }
  return std::nullopt;
}

double WeightedResidual(double I, double measured, Weights weights) {
  if (weights == Weights::Log) {
    return I / measured > 0 ? static_cast<double>(std::log(static_cast<Real>(I) / measured))
                            : std::numeric_limits<double>::infinity();
  }
  return static_cast<double>((static_cast<Real>(I) - measured) * WeightOf(measured, weights));
}

ResidualFunction ImplicitEquationResiduals(const std::vector<SweepSample>& points, double T, Weights weights) {
  return [&points, T, weights](const FitVector& x, Residuals& r) {
    const exact::Cell cell = SolverCellFromFit(x, T);
    const std::size_t dimension = x.size();
    r.Start(static_cast<int>(dimension), points.size());
    double row[TwoDiodeDimension];
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Real I = points[i].I;
      const Real d = points[i].V - I * cell.Rs;
      const exact::Junction terms = exact::JunctionAt(cell, d);
      const Real weight = WeightOf(I, weights);
      const Real F = (terms.Current - I) * weight;
      if (!std::isfinite(F) || !std::isfinite(terms.Conductance)) return false;
      EquationGradient(x, cell, d, I, terms, row);
      for (std::size_t j = 0; j < dimension; ++j) row[j] = static_cast<double>(row[j] * weight);
      r.Add(static_cast<double>(F), row);
    }
    r.Finish();
    return true;
  };
}

namespace {

// What the last evaluation of the current residuals left for the next one to
// start from: its coordinates, and at each point the model's current as a
// double. A single diode's slopes along the coordinates there, which move the
// current along the step to the next coordinates, follow from the current
// alone without an exponential (model_current.h), so they are worked out again
// rather than kept: 8 bytes a point instead of 56. A second diode would need
// its exponential, which costs what the Newton step the move saves does: two
// diodes start from the last current as it is. An evaluation that fails part
// way leaves entries of two coordinates, and the next one starts cold.
struct LastSolution {
  FitVector X;  // empty when there is nothing to start from
  std::vector<double> Currents;
};

// The last solution's current at V moved to first order along step.
Real MovedCurrent(const FitVector& lastX, const exact::Cell& lastCell, Real V, Real I, const FitVector& step) {
  const Real d = V - I * lastCell.Rs;
  const exact::Junction terms = SingleDiodeJunctionAtSolution(lastCell, d, I);
  const Real spread = 1 + lastCell.Rs * terms.Conductance;
  double row[TwoDiodeDimension];
  EquationGradient(lastX, lastCell, d, I, terms, row);
  Real move = 0;
  for (std::size_t j = 0; j < step.size(); ++j) move += static_cast<double>(row[j] / spread) * step[j];
  return I + move;
}

}  // namespace

ResidualFunction CurrentResiduals(const std::vector<SweepSample>& points, double T, Weights weights) {
  auto last = std::make_shared<LastSolution>();
  return [&points, T, weights, last](const FitVector& x, Residuals& r) {
    exact::Cell cell;
    try {
      cell = exact::ValidatedCell(SolverCellFromFit(x, T));
    } catch (const Exception&) {
      return false;
    }
    const std::size_t dimension = x.size();
    r.Start(static_cast<int>(dimension), points.size());
    // Newton starts from the last solution moved to first order along the step
    // from its coordinates to x, which leaves it a second-order error: one
    // step, as a rule, lands on the root. The first evaluation starts each
    // point from its neighbour's current.
    const bool warm = last->X.size() == dimension;
    const bool moved = warm && dimension != TwoDiodeDimension;
    FitVector step(dimension, 0);
    for (std::size_t j = 0; warm && j < dimension; ++j) step[j] = x[j] - last->X[j];
    const exact::Cell lastCell = moved ? SolverCellFromFit(last->X, T) : exact::Cell{};
    const FitVector lastX = std::move(last->X);
    last->X.clear();
    last->Currents.resize(points.size());
    double row[TwoDiodeDimension];
    Real neighbourCurrent = -cell.Iph;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Real V = points[i].V;
      const Real start = moved ? MovedCurrent(lastX, lastCell, V, last->Currents[i], step)
                         : warm  ? last->Currents[i]
                                 : neighbourCurrent;
      const Real guess = V - start * cell.Rs;
      SolvedJunction solved;
      try {
        solved = SolveJunction(cell, V, guess);
      } catch (const Exception&) {
        return false;
      }
      const Real I = solved.Terms.Current;
      if (!std::isfinite(I) || !std::isfinite(solved.Terms.Conductance) ||
          std::fabs(I) > std::numeric_limits<double>::max()) {
        return false;  // a current beyond the double range
      }
      neighbourCurrent = I;
      // The current as a double, as the exact solver gives it: a curve the model
      // meets to within rounding fits with residuals of zero.
      const Real current = static_cast<double>(I);
      const Real measured = points[i].I;
      const Real spread = 1 + cell.Rs * solved.Terms.Conductance;
      EquationGradient(x, cell, solved.D, I, solved.Terms, row);
      last->Currents[i] = static_cast<double>(current);
      Real slopeWeight;
      double value;
      if (weights == Weights::Log) {
        if (!(current / measured > 0)) return false;
        value = static_cast<double>(std::log(current / measured));
        slopeWeight = 1 / (I * spread);
      } else {
        const Real weight = WeightOf(measured, weights);
        value = static_cast<double>((current - measured) * weight);
        slopeWeight = weight / spread;
      }
      for (std::size_t j = 0; j < dimension; ++j) row[j] = static_cast<double>(row[j] * slopeWeight);
      r.Add(value, row);
    }
    last->X = x;
    r.Finish();
    return true;
  };
}

}  // namespace ivcurve
