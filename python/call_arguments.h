#pragma once

// module.def for a function of named arguments whose wrong calls raise
// Python's own TypeError ("fit() missing 1 required positional argument:
// 'I'", "got an unexpected keyword argument", "takes 2 positional arguments
// but 3 were given") in place of pybind11's list of the signatures it
// supports. The arguments are the py::arg (required) and py::arg_v (with a
// default) among the extras, keyword-only after py::kw_only(); a function
// that takes py::args or py::kwargs itself has its own words for what those
// take.

#include <pybind11/pybind11.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ivcurve::python {

struct CallShape {
  std::vector<std::string> Positional;  // in their order, the required ones first
  std::size_t RequiredPositional = 0;
  std::vector<std::string> KeywordOnly;
  bool TakesArgs = false;    // further positional arguments go to the function
  bool TakesKwargs = false;  // further keywords go to the function
};

// Raises TypeError, in Python's words, for a call that does not fit the shape.
void CheckCall(const char* function, const CallShape& shape, const pybind11::args& args,
               const pybind11::kwargs& kwargs);

// The docstring of the bound function for its wrapper, with the signature
// that inspect.signature reads where the bound function has one.
std::string DocOf(const char* name, const pybind11::object& bound);

namespace detail {

template <typename Extra>
void NoteArgument(CallShape& shape, bool& keywordOnly, const Extra& extra) {
  if constexpr (std::is_same_v<Extra, pybind11::kw_only>) {
    keywordOnly = true;
  } else if constexpr (std::is_base_of_v<pybind11::arg, Extra>) {
    if (keywordOnly) {
      shape.KeywordOnly.emplace_back(extra.name);
    } else {
      shape.Positional.emplace_back(extra.name);
      if constexpr (std::is_same_v<Extra, pybind11::arg>) ++shape.RequiredPositional;
    }
  }
}

template <typename Function>
struct Variadic;

template <typename Return, typename... Arguments>
struct Variadic<Return (*)(Arguments...)> {
  static constexpr bool Args = (std::is_same_v<std::decay_t<Arguments>, pybind11::args> || ...);
  static constexpr bool Kwargs = (std::is_same_v<std::decay_t<Arguments>, pybind11::kwargs> || ...);
};

}  // namespace detail

template <typename Function, typename... Extra>
void DefineInPythonsWords(pybind11::module_& module, const char* name, Function&& function, const Extra&... extra) {
  CallShape shape;
  bool keywordOnly = false;
  (detail::NoteArgument(shape, keywordOnly, extra), ...);
  using Variadic = detail::Variadic<std::decay_t<Function>>;
  shape.TakesArgs = Variadic::Args;
  shape.TakesKwargs = Variadic::Kwargs;
  const pybind11::object bound = pybind11::cpp_function(std::forward<Function>(function), pybind11::name(name),
                                                        pybind11::scope(module), extra...);
  const std::string doc = DocOf(name, bound);
  pybind11::options options;
  options.disable_function_signatures();
  module.def(
      name,
      [name, shape, bound](const pybind11::args& args, const pybind11::kwargs& kwargs) -> pybind11::object {
        CheckCall(name, shape, args, kwargs);
        return bound(*args, **kwargs);
      },
      doc.c_str());
}

}  // namespace ivcurve::python
