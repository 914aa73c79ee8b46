#pragma once

// The one keyword of the sign convention, `convention`, as every function of
// the module reads it: "forward" as the model counts a current (a lit cell's is
// negative), "generated" as curve tracers do, and where a measured curve is
// read, "auto", told from the curve's trend.

#include <optional>
#include <string>

#include "fit/current_sign.h"

namespace ivcurve::python {

// The convention named, none for "auto". Raises ValueError naming the function.
std::optional<CurrentConvention> ConventionOf(const char* function, const std::string& convention);

}  // namespace ivcurve::python
