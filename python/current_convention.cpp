#include "python/current_convention.h"

#include <pybind11/pybind11.h>

namespace ivcurve::python {

std::optional<CurrentConvention> ConventionOf(const char* function, const std::string& convention) {
  if (convention == "auto") return std::nullopt;
  if (convention == "forward") return CurrentConvention::Forward;
  if (convention == "generated") return CurrentConvention::Generated;
  throw pybind11::value_error(std::string(function) + ": convention must be \"auto\", \"forward\" or \"generated\", not \"" +
                              convention + "\"");
}

}  // namespace ivcurve::python
