#include "python/value_kinds.h"

#include <string>

namespace py = pybind11;

namespace ivcurve::python {

namespace {

// numpy's kinds of dtype: signed, unsigned and floating numbers, texts and objects.
constexpr std::string_view NumberKinds = "iuf";
constexpr std::string_view TextKinds = "UO";

bool TakenKind(char kind) {
  return NumberKinds.find(kind) != std::string_view::npos || TextKinds.find(kind) != std::string_view::npos;
}

// numpy's scalar type, looked up once: a lookup per argument costs a
// microsecond, several times what solving one point costs.
bool IsNumpyScalar(py::handle value) {
  static const py::handle generic = py::object(py::module_::import("numpy").attr("generic")).release();
  return py::isinstance(value, generic);
}

bool IsMaskedArray(py::handle value) {
  static const py::handle masked = py::object(py::module_::import("numpy.ma").attr("MaskedArray")).release();
  return py::isinstance(value, masked);
}

}  // namespace

std::string TypeName(py::handle value) {
  const py::handle type = py::type::handle_of(value);
  const std::string module = py::str(type.attr("__module__"));
  const std::string name = py::str(type.attr("__name__"));
  return module == "builtins" ? name : module + "." + name;
}

void RefuseNonNumberValue(std::string_view name, py::handle value, std::string_view expected) {
  const bool numpyScalar = IsNumpyScalar(value);
  const bool refused = PyBool_Check(value.ptr()) ||
                       (numpyScalar && !TakenKind(value.attr("dtype").attr("kind").cast<std::string>().front()));
  if (refused) {
    throw py::type_error(std::string(name) + " must be " + std::string(expected) + ", not " + TypeName(value));
  }
}

py::array ArrayOfNumbers(std::string_view name, py::handle value) {
  if (IsMaskedArray(value)) {
    throw py::type_error(std::string(name) +
                         " is a masked array; give the values to use, such as .compressed() or .filled(value)");
  }
  const py::array values = py::module_::import("numpy").attr("asarray")(value);
  if (!TakenKind(values.dtype().kind())) {
    throw py::type_error(std::string(name) + " must be numbers, not an array of " +
                         py::str(values.dtype()).cast<std::string>());
  }
  return values;
}

bool HoldsObjectsOrTexts(const py::array& values) {
  return TextKinds.find(values.dtype().kind()) != std::string_view::npos;
}

double NumberArgument(std::string_view name, py::handle value, std::string_view expected) {
  RefuseNonNumberValue(name, value, expected);
  const auto number = PyUnicode_Check(value.ptr()) ? py::object()
                                                   : py::reinterpret_steal<py::object>(PyNumber_Float(value.ptr()));
  if (!number) {
    PyErr_Clear();
    throw py::type_error(std::string(name) + " must be " + std::string(expected) + ", not " + TypeName(value));
  }
  return PyFloat_AS_DOUBLE(number.ptr());
}

std::string TextArgument(std::string_view name, py::handle value, std::string_view expected) {
  if (!PyUnicode_Check(value.ptr())) {
    throw py::type_error(std::string(name) + " must be " + std::string(expected) + ", not " + TypeName(value));
  }
  return py::str(value);
}

}  // namespace ivcurve::python
