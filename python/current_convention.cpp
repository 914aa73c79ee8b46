/*
 * Matches the `convention` keyword's text exactly, case included, against its three words and
 * gives the enum value or none.
 */
#include "python/current_convention.h"

#include <string>

#include "python/value_kinds.h"

namespace ivcurve::python {

std::optional<CurrentConvention> ConventionOf(const char* function, pybind11::handle given) {
  const std::string convention = TextArgument("convention", given, "\"auto\", \"forward\" or \"generated\"");
  // No value means undecided here: MeasuredPoints then settles it from the measured points
  // themselves.
  if (convention == "auto") return std::nullopt;
  if (convention == "forward") return CurrentConvention::Forward;
  if (convention == "generated") return CurrentConvention::Generated;
  throw pybind11::value_error(std::string(function) + ": convention must be \"auto\", \"forward\" or \"generated\", not \"" +
                              convention + "\"");
}

}  // namespace ivcurve::python
