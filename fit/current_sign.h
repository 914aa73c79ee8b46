#pragma once

// Which way a measured curve counts its current, told from the curve itself.

#include <vector>

#include "core/sweep.h"

namespace ivcurve {

// Forward as the model counts it (a lit cell carries negative current),
// Generated as curve tracers do (positive).
enum class CurrentConvention { Forward, Generated };

// The convention the points are written in, from their trend: the least
// squares slope of I over V, positive in the forward convention.
//
// Why the trend tells: the model's forward current rises with the voltage at
// every point, dI/dV = g / (1 + Rs g) with the junction and shunt conductance
// g > 0, for a lit cell and a dark one alike. The least squares slope is a
// weighted mean of the slopes between pairs of points with positive weights
// (V_i - V_j)^2, so it is positive too unless the noise outweighs the whole
// rise of the curve, which no fit could use either. A flat curve counts as
// forward.
CurrentConvention ConventionOfCurve(const std::vector<SweepSample>& points);

// The points with their currents counted forward.
std::vector<SweepSample> CountedForward(std::vector<SweepSample> points, CurrentConvention convention);

}  // namespace ivcurve
