#pragma once

// What the module takes for numbers: Python and numpy numbers, texts, and
// arrays of them. A bool, a date or a span of time (datetime64, timedelta64),
// a complex number, bytes, a structured value and a masked array are none:
// cast to floats they would become a value (Rs = 18262 from a date, the
// numbers under a mask) without a word.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace ivcurve::python {

// Raises TypeError naming the argument for a bool or a numpy scalar whose
// kind is none of the numbers or texts:
//   "Rs must be a number or a field text, not numpy.datetime64"
void RefuseNonNumberValue(std::string_view name, pybind11::handle value,
                          std::string_view expected = "a number or a field text");

// numpy.asarray of the argument. Raises TypeError naming it for a masked
// array and for an array whose dtype is none of the numbers, texts and
// objects:
//   "V must be numbers, not an array of datetime64[D]"
pybind11::array ArrayOfNumbers(std::string_view name, pybind11::handle value);

// Whether the array's elements are objects or texts, each to be read one by one.
bool HoldsObjectsOrTexts(const pybind11::array& values);

// One number given as a Python number (a float, an int, a numpy number or
// anything with __float__). Raises TypeError naming it and what it takes
// for anything else:
//   "effective_irradiance must be a number, not str"
double NumberArgument(std::string_view name, pybind11::handle value, std::string_view expected = "a number");

// The value's type as messages name it: "int", "numpy.datetime64".
std::string TypeName(pybind11::handle value);

// A text argument, such as a model's name. Raises TypeError naming it and
// what it takes for anything else:
//   "current must be \"forward\" or \"generated\", not int"
std::string TextArgument(std::string_view name, pybind11::handle value, std::string_view expected);

}  // namespace ivcurve::python
