#include "python/cell_arguments.h"

#include <algorithm>
#include <limits>

#include "run/tool_cell.h"
#include "python/bindings.h"
#include "python/value_kinds.h"

namespace py = pybind11;

namespace ivcurve::python {

bool IsSingleValue(py::handle value) {
  return PyFloat_Check(value.ptr()) || PyLong_Check(value.ptr()) || PyUnicode_Check(value.ptr());
}

double ParameterValue(std::string_view name, py::handle value) {
  RefuseNonNumberValue(name, value);
  if (PyFloat_Check(value.ptr())) return PyFloat_AS_DOUBLE(value.ptr());
  if (PyUnicode_Check(value.ptr())) {
    Py_ssize_t length = 0;
    const char* text = PyUnicode_AsUTF8AndSize(value.ptr(), &length);
    if (text == nullptr) throw py::error_already_set();
    return ParseToolFieldNumber(name, std::string_view(text, static_cast<std::size_t>(length)), '.');
  }
  try {
    return py::float_(py::reinterpret_borrow<py::object>(value));
  } catch (py::error_already_set& failure) {
    if (!failure.matches(PyExc_TypeError) && !failure.matches(PyExc_ValueError)) throw;
    throw py::type_error(std::string(name) + " must be a number or a field text, not " +
                         py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
  }
}

CellArguments::CellArguments(const char* function, const py::args& extra, const py::kwargs& kwargs,
                             const std::vector<OwnKeyword>& own) {
  if (!extra.empty()) {
    throw py::type_error(std::string(function) + "() takes the cell's parameters as keywords (" +
                         std::string(CellFieldRows[0].Name) + "=" +
                         std::string(CellFieldRows[0].DefaultText) + ", ...), not " +
                         std::to_string(extra.size()) + " more positional argument(s)");
  }
  static const CellParameters defaults = DefaultCell();
  for (int row = 0; row < CellFieldCount; ++row)
    fields_[row] = py::float_(defaults.*CellFieldRows[row].Member);
  for (const auto& [key, value] : kwargs) {
    const char* keyText = PyUnicode_AsUTF8(key.ptr());
    if (keyText == nullptr) throw py::error_already_set();
    const std::string_view name = keyText;
    if (const CellField* field = FindCellField(name)) {
      fields_[field - CellFieldRows.data()] = py::reinterpret_borrow<py::object>(value);
      continue;
    }
    bool known = false;
    for (const OwnKeyword& keyword : own) {
      if (name != keyword.Name) continue;
      own_.emplace_back(keyword.Name, value);
      known = true;
    }
    if (!known) {
      throw py::type_error(std::string(function) + "() got an unexpected keyword argument '" +
                           std::string(name) + "'");
    }
  }
}

py::handle CellArguments::Own(std::string_view name) const {
  for (const auto& [keyword, value] : own_) {
    if (keyword == name) return value;
  }
  return {};
}

PhysicalConstants RequestedConstants(const CellArguments& arguments) {
  const py::handle given = arguments.Own(ConstantsKeyword.Name);
  return given ? ConstantsOf(given) : ToolConstants;
}

PhysicalConstants ConstantsOf(py::handle given) {
  if (!PyUnicode_Check(given.ptr())) {
    throw py::type_error("constants must be a text, " + ConstantsNames("'") + ", not " +
                         py::str(py::type::handle_of(given).attr("__name__")).cast<std::string>());
  }
  const std::string name = py::str(given);
  const PhysicalConstants* constants = FindConstants(name);
  if (constants == nullptr) throw py::value_error("constants must be " + ConstantsNames("'") + ", not '" + name + "'");
  return *constants;
}

unsigned ThreadCount(py::handle given, std::string_view zeroMeans) {
  // An integer only: PyNumber_Index refuses 2.5 and "2".
  const auto count = py::reinterpret_steal<py::int_>(PyBool_Check(given.ptr()) ? nullptr : PyNumber_Index(given.ptr()));
  if (!count) {
    PyErr_Clear();
    throw py::type_error("threads must be an integer, not " +
                         py::str(py::type::handle_of(given).attr("__name__")).cast<std::string>());
  }
  int beyond = 0;  // the sign of a count beyond long long
  const long long threads = PyLong_AsLongLongAndOverflow(count.ptr(), &beyond);
  if (beyond > 0) return std::numeric_limits<unsigned>::max();
  if (threads < 0 || beyond < 0) {
    throw py::value_error("threads must be 0 (" + std::string(zeroMeans) + ") or a count, not " +
                          py::str(py::handle(count)).cast<std::string>());
  }
  return static_cast<unsigned>(std::min<long long>(threads, std::numeric_limits<unsigned>::max()));
}

unsigned RequestedThreads(const CellArguments& arguments) {
  const py::handle given = arguments.Own(ThreadsKeyword.Name);
  return given ? ThreadCount(given, "as many as pay") : 0;
}

std::string SignatureDoc(std::string_view function, std::string_view leading,
                         const std::vector<OwnKeyword>& own) {
  std::string signature(function);
  signature += '(';
  if (!leading.empty()) signature.append(leading).append(", ");
  signature += '*';
  // An infinite default as the field text "inf", which the keywords take.
  for (const CellField& field : CellFieldRows) {
    const bool infinite = field.DefaultText == InfiniteText;
    signature.append(", ").append(field.Name).append(infinite ? "='" : "=").append(field.DefaultText);
    if (infinite) signature += '\'';
  }
  for (const OwnKeyword& keyword : own)
    signature.append(", ").append(keyword.Name).append("=").append(keyword.DefaultText);
  return signature + ")\n--\n\n";
}

std::string KeywordDoc(const std::vector<OwnKeyword>& own) {
  std::string doc;
  for (const CellField& field : CellFieldRows) {
    doc.append("  ").append(field.Name).append(": ").append(field.Meaning);
    if (!field.Unit.empty()) doc.append(", in ").append(field.Unit);
    doc.append(" (default ").append(field.DefaultText).append(")\n");
  }
  for (const OwnKeyword& keyword : own) {
    doc.append("  ").append(keyword.Name).append(": ").append(keyword.Meaning);
    doc.append(" (default ").append(keyword.DefaultText).append(")\n");
  }
  return doc;
}

}  // namespace ivcurve::python
