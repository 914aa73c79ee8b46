#pragma once

// module.def for a function with required arguments, whose call without one
// of them raises Python's own TypeError ("fit() missing 1 required positional
// argument: 'I'") in place of pybind11's list of the signatures it supports.
// The required arguments are the py::arg (without a default) among the extras
// before any py::kw_only(); the functions have no required keyword-only one.

#include <pybind11/pybind11.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ivcurve::python {

// Raises TypeError naming the required arguments the call leaves out.
void CheckRequiredArguments(const char* function, const std::vector<std::string>& required,
                            const pybind11::args& args, const pybind11::kwargs& kwargs);

// The docstring of the bound function for its wrapper, with the signature
// that inspect.signature reads where the bound function has one.
std::string DocOf(const char* name, const pybind11::object& bound);

namespace detail {

template <typename Extra>
void NoteArgument(std::vector<std::string>& required, bool& keywordOnly, const Extra& extra) {
  if constexpr (std::is_same_v<Extra, pybind11::kw_only>) {
    keywordOnly = true;
  } else if constexpr (std::is_same_v<Extra, pybind11::arg>) {
    if (!keywordOnly) required.emplace_back(extra.name);
  }
}

}  // namespace detail

template <typename Function, typename... Extra>
void DefineWithRequired(pybind11::module_& module, const char* name, Function&& function, const Extra&... extra) {
  std::vector<std::string> required;
  bool keywordOnly = false;
  (detail::NoteArgument(required, keywordOnly, extra), ...);
  const pybind11::object bound = pybind11::cpp_function(std::forward<Function>(function), pybind11::name(name),
                                                        pybind11::scope(module), extra...);
  const std::string doc = DocOf(name, bound);
  pybind11::options options;
  options.disable_function_signatures();
  module.def(
      name,
      [name, required, bound](const pybind11::args& args, const pybind11::kwargs& kwargs) -> pybind11::object {
        CheckRequiredArguments(name, required, args, kwargs);
        return bound(*args, **kwargs);
      },
      doc.c_str());
}

}  // namespace ivcurve::python
