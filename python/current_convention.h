#pragma once

// The one keyword of the sign convention, `convention`, as every function of
// the module reads it: "forward" as the model counts a current (a lit cell's is
// negative), "generated" as curve tracers do, and where a measured curve is
// read, "auto", told from the curve's trend.

#include <pybind11/pybind11.h>

#include <optional>

#include "fit/current_sign.h"

namespace ivcurve::python {

// The convention named, none for "auto". Raises TypeError for a value that is
// no text and ValueError naming the function for another text.
std::optional<CurrentConvention> ConventionOf(const char* function, pybind11::handle given);

}  // namespace ivcurve::python
