#include "fit/standard_errors.h"

#include <cmath>
#include <limits>

#include "fit/dense_linear_algebra.h"

namespace ivcurve {
namespace {

using dense::Real;

// Eigenvalues below this share of the largest are rounding noise of the
// scaled normal matrix (its entries carry about 19 digits).
constexpr Real NegligibleEigenvalue = 1e-16L;
// A coordinate takes part in a direction when its share of the unit
// eigenvector is above this.
constexpr Real NegligibleComponent = 1e-6L;

}  // namespace

CoordinateErrors StandardErrors(dense::Matrix normal, double variance) {
  constexpr double Undetermined = std::numeric_limits<double>::infinity();
  const int dimension = normal.Size();
  dense::Vector scale(dimension);
  for (int j = 0; j < dimension; ++j) scale[j] = std::sqrt(normal(j, j));
  for (int j = 0; j < dimension; ++j) {
    for (int k = 0; k < dimension; ++k) {
      normal(j, k) = scale[j] > 0 && scale[k] > 0 ? normal(j, k) / (scale[j] * scale[k]) : 0;
    }
  }
  const dense::SymmetricEigen eigen = dense::EigenOfSymmetric(normal);
  Real largest = 0;
  for (const Real value : eigen.Values) largest = std::max(largest, value);
  const auto negligible = [&](int k) { return eigen.Values[k] <= NegligibleEigenvalue * largest; };

  CoordinateErrors result{std::vector<double>(dimension), std::vector<std::vector<int>>(dimension)};
  for (int j = 0; j < dimension; ++j) {
    Real sum = 0;
    bool determined = scale[j] > 0;
    for (int k = 0; k < dimension && determined; ++k) {
      const Real component = eigen.Vectors(j, k);
      if (negligible(k)) {
        determined = std::fabs(component) <= NegligibleComponent;
      } else {
        sum += component * component / eigen.Values[k];
      }
    }
    result.Errors[j] = determined ? static_cast<double>(std::sqrt(variance * sum) / scale[j]) : Undetermined;
    if (determined || !(scale[j] > 0)) continue;
    for (int other = 0; other < dimension; ++other) {
      bool shares = false;
      for (int k = 0; k < dimension && other != j; ++k) {
        shares = shares || (negligible(k) && std::fabs(eigen.Vectors(j, k)) > NegligibleComponent &&
                            std::fabs(eigen.Vectors(other, k)) > NegligibleComponent);
      }
      if (shares && scale[other] > 0) result.TradesWith[j].push_back(other);
    }
  }
  return result;
}

}  // namespace ivcurve
