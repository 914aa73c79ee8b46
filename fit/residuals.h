#pragma once

// The two residuals the fit minimises, at the measured points, with their
// exact Jacobians (diode_sensitivity.h):
//  - the exact current: ExactCurrent at the measured voltage minus the
//    measured current, the residual whose root mean square the fit reports;
//  - the implicit equation F with the measured current put in: no root
//    finding, so it is cheap, and its minimum lies close to the exact one.
// Both refuse (return false at) coordinates where the model has no value.

#include <limits>
#include <vector>

#include "fit/levenberg_marquardt.h"
#include "core/sweep.h"

namespace ivcurve {

// The lowest ideality factor the fit considers: the thermal voltage must stay positive.
constexpr double LowestFitIdeality = 1e-3;
// The fit's domain: Rs and Gsh at or above zero, n above zero, Iph and ln I0 free.
constexpr FitVector FitLowerBounds{-std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(), 0, 0, LowestFitIdeality};

// Both keep a reference to points, which must outlive them.
ResidualFunction ExactCurrentResiduals(const std::vector<SweepSample>& points, double T);
ResidualFunction ImplicitEquationResiduals(const std::vector<SweepSample>& points, double T);

}  // namespace ivcurve
