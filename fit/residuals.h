#pragma once

// The two residuals the fit minimises, at the measured points, with their
// Jacobians from the junction terms (model_current.h):
//  - the model's current: solved at the measured voltage, minus the measured
//    current, the residual whose root mean square the fit reports;
//  - the implicit equation F with the measured current put in: no root
//    finding, so it is cheap, and its minimum lies close to the exact one.
// Both refuse (return false at) coordinates where the model has no value.
//
// Weights: each residual of the current over a scale of its point, so that a
// dark curve over decades counts every decade, not its top one alone:
//   absolute  I - Im, in A;
//   relative  (I - Im)/|Im|;
//   log       ln(I/Im), refused where the model's current has the other sign.
// Relative and log need measured currents other than zero.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sweep.h"
#include "fit/levenberg_marquardt.h"

namespace ivcurve {

enum class Weights { Absolute, Relative, Log };

// "absolute", "relative", "log".
std::string WeightsName(Weights weights);

// The weights of a name, exactly as WeightsName writes it.
std::optional<Weights> FindWeights(std::string_view name);

// Each keeps a reference to points, sorted by voltage, which must outlive it.
ResidualFunction CurrentResiduals(const std::vector<SweepSample>& points, double T, Weights weights);
ResidualFunction ImplicitEquationResiduals(const std::vector<SweepSample>& points, double T, Weights weights);

// The weighted residual of a model current I against the measured Im.
double WeightedResidual(double I, double measured, Weights weights);

}  // namespace ivcurve
