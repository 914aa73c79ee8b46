#include "python/cell_columns.h"

#include <cstring>

#include "core/catalogue.h"
#include "python/cell_arguments.h"
#include "python/value_kinds.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace ivcurve::python {
namespace {

using Numbers = py::array_t<double, py::array::c_style | py::array::forcecast>;

// pandas.Series, or null when pandas was never imported: then no argument can
// be one, and the module need not import pandas itself.
py::object SeriesType() {
  PyObject* pandas = PyDict_GetItemString(PyImport_GetModuleDict(), "pandas");
  if (pandas == nullptr) return py::none();
  return py::handle(pandas).attr("Series");
}

// An array of texts (or of objects), each element read by ParameterValue.
Numbers FieldTexts(const NamedArgument& argument, const py::array& texts) {
  const py::array objects = texts.attr("astype")("object");
  Numbers numbers(std::vector<py::ssize_t>(objects.shape(), objects.shape() + objects.ndim()));
  const py::list elements = objects.attr("ravel")().attr("tolist")();
  double* out = numbers.mutable_data();
  for (const py::handle element : elements) *out++ = ParameterValue(argument.Name, element);
  return numbers;
}

Numbers AsNumbers(const NamedArgument& argument) {
  try {
    RefuseNonNumberValue(argument.Name, argument.Value);
    const py::array values = ArrayOfNumbers(argument.Name, argument.Value);
    if (HoldsObjectsOrTexts(values)) return FieldTexts(argument, values);
    const py::module_ numpy = py::module_::import("numpy");
    Numbers numbers = Numbers::ensure(numpy.attr("asarray")(values, "dtype"_a = "float64"));
    if (!numbers) throw py::error_already_set();
    return numbers;
  } catch (py::error_already_set& failure) {
    if (!failure.matches(PyExc_ValueError) && !failure.matches(PyExc_TypeError)) throw;
    throw py::value_error(std::string(argument.Name) +
                          " must be numbers: " + py::str(failure.value()).cast<std::string>());
  }
}

std::vector<py::ssize_t> ShapeOf(const py::array& values) {
  return {values.shape(), values.shape() + values.ndim()};
}

py::tuple ShapeTuple(const std::vector<py::ssize_t>& shape) {
  py::tuple tuple(shape.size());
  for (std::size_t i = 0; i < shape.size(); ++i) tuple[i] = shape[i];
  return tuple;
}

// numpy.float64, the type of the numbers for single-value arguments.
py::object Float64(double value) {
  static const py::handle type = py::object(py::module_::import("numpy").attr("float64")).release();
  return type(value);
}

}  // namespace

CellColumns::CellColumns(const std::vector<NamedArgument>& arguments, const PhysicalConstants& constants)
    : singles_(arguments.size()),
      data_(arguments.size()),
      steps_(arguments.size()),
      constants_(constants),
      index_(py::none()) {
  const py::object seriesType = SeriesType();
  std::vector<std::size_t> arrayArguments;
  for (std::size_t a = 0; a < arguments.size(); ++a) {
    const NamedArgument& argument = arguments[a];
    if (IsSingleValue(argument.Value)) {
      singles_[a] = ParameterValue(argument.Name, argument.Value);
      data_[a] = &singles_[a];
      continue;
    }
    if (!seriesType.is_none() && py::isinstance(argument.Value, seriesType)) {
      const py::object index = argument.Value.attr("index");
      if (index_.is_none()) {
        index_ = index;
      } else if (!index_.attr("equals")(index).cast<bool>()) {
        throw py::value_error(std::string(argument.Name) +
                              " is a Series on another index than the Series before it");
      }
    }
    arrays_.push_back(AsNumbers(argument));
    arrayArguments.push_back(a);
  }
  if (arrays_.empty()) return;

  bool sameShapes = true;
  for (const py::array& values : arrays_)
    sameShapes = sameShapes && ShapeOf(values) == ShapeOf(arrays_[0]);
  if (!sameShapes) {
    py::list unbroadcast;
    for (const py::array& values : arrays_) unbroadcast.append(values);
    const py::tuple broadcast = py::module_::import("numpy").attr("broadcast_arrays")(*unbroadcast);
    for (std::size_t i = 0; i < arrays_.size(); ++i) {
      arrays_[i] = Numbers::ensure(broadcast[i]);
      if (!arrays_[i]) throw py::error_already_set();
    }
  }
  for (std::size_t i = 0; i < arrays_.size(); ++i) {
    data_[arrayArguments[i]] = arrays_[i].data();
    steps_[arrayArguments[i]] = 1;
  }
  shape_ = ShapeOf(arrays_[0]);
  count_ = static_cast<std::size_t>(arrays_[0].size());
  if (!index_.is_none() &&
      (shape_.size() != 1 || shape_[0] != static_cast<py::ssize_t>(py::len(index_)))) {
    throw py::value_error("the arguments broadcast to shape " +
                          py::str(ShapeTuple(shape_)).cast<std::string>() +
                          ", not to the length of their Series");
  }
}

bool CellColumns::SameFrom(std::size_t first, std::size_t i, std::size_t j) const {
  for (std::size_t a = first; a < steps_.size(); ++a) {
    if (steps_[a] == 0) continue;
    const double x = Value(a, i);
    const double y = Value(a, j);
    if (std::memcmp(&x, &y, sizeof x) != 0) return false;
  }
  return true;
}

CellParameters CellColumns::Cell(std::size_t first, std::size_t i) const {
  CellParameters cell{};
  for (int row = 0; row < CellFieldCount; ++row)
    cell.*CellFieldRows[row].Member = Value(first + row, i);
  cell.Constants = constants_;
  return cell;
}

py::array_t<double> CellColumns::NewResult() const { return py::array_t<double>(shape_); }

py::object CellColumns::Shaped(const std::vector<std::pair<const char*, py::array>>& results,
                               const std::vector<std::string>& errors) const {
  py::dict columns;
  if (shape_.empty()) {
    for (const auto& [name, values] : results)
      columns[name] = Float64(*static_cast<const double*>(values.data()));
    columns["error"] = py::str(errors[0]);
    return std::move(columns);
  }
  // numpy fills a new array of objects with null pointers, which count as None.
  py::array errorTexts(py::dtype("O"), shape_);
  auto** texts = static_cast<PyObject**>(errorTexts.mutable_data());
  const py::str none("");
  for (std::size_t i = 0; i < count_; ++i) {
    PyObject* text = errors[i].empty() ? none.inc_ref().ptr() : py::str(errors[i]).release().ptr();
    Py_XDECREF(texts[i]);
    texts[i] = text;
  }
  for (const auto& [name, values] : results) columns[name] = values;
  columns["error"] = errorTexts;
  if (index_.is_none()) return std::move(columns);
  return py::module_::import("pandas").attr("DataFrame")(columns, "index"_a = index_);
}

}  // namespace ivcurve::python
