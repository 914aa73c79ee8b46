#include "fit/residuals.h"

#include "core/errors.h"
#include "core/exact_curve.h"

namespace ivcurve {

ResidualFunction ImplicitEquationResiduals(const std::vector<SweepSample>& points, double T) {
  return [&points, T](const FitVector& x, Residuals& r) {
    r.Values.resize(points.size());
    r.Rows.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      const EquationSlopes slopes = SlopesAt(x, T, points[i].V, points[i].I);
      if (!Finite(slopes)) return false;
      r.Values[i] = static_cast<double>(slopes.F);
      for (int j = 0; j < FitDimension; ++j) r.Rows[i][j] = static_cast<double>(slopes.Gradient[j]);
    }
    return true;
  };
}

ResidualFunction ExactCurrentResiduals(const std::vector<SweepSample>& points, double T) {
  return [&points, T](const FitVector& x, Residuals& r) {
    const exact::Cell cell = SolverCellFromFit(x, T);
    r.Values.resize(points.size());
    r.Rows.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      double current;
      try {
        current = ExactCurrent(cell, points[i].V);
      } catch (const Exception&) {
        return false;  // outside the model's domain, or a current beyond the double range
      }
      const EquationSlopes slopes = SlopesAt(x, T, points[i].V, current);
      if (!Finite(slopes)) return false;
      r.Values[i] = current - points[i].I;
      for (int j = 0; j < FitDimension; ++j) r.Rows[i][j] = static_cast<double>(slopes.Gradient[j] / slopes.Spread);
    }
    return true;
  };
}

}  // namespace ivcurve
