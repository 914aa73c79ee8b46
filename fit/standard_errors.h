#pragma once

// Standard errors of the fit coordinates from the linearised model at the
// minimum: the covariance is s^2 * (J^T J)^-1, with J the Jacobian of the
// residuals and s^2 the residual variance.
//
// J^T J is scaled to unit diagonal and inverted through its eigenvalues, so
// that a direction the residuals barely see (an eigenvalue at rounding level
// against the largest) shows as an infinite error in every coordinate it
// involves, instead of a huge number made of rounding noise.

#include <vector>

#include "fit/dense_linear_algebra.h"

namespace ivcurve {

struct CoordinateErrors {
  // The standard error of each coordinate for the residual variance s^2;
  // +infinity for a coordinate the residuals do not determine.
  std::vector<double> Errors;
  // For each coordinate without error, the others that share a direction the
  // residuals do not see with it (they trade against it); empty for the rest,
  // and for a coordinate the residuals do not depend on at all.
  std::vector<std::vector<int>> TradesWith;
};

// normal: J^T J at the minimum.
CoordinateErrors StandardErrors(dense::Matrix normal, double variance);

}  // namespace ivcurve
