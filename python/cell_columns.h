#pragma once

// The arguments of the vectorised functions and the shape of their results.
// Every argument may be a number, a text, an array or a pandas Series; they
// broadcast together as numpy broadcasts. The results come back as a dict of
// arrays of the broadcast shape (numpy scalars when every argument was a single
// value), or as a DataFrame on the Series' index when an argument was a Series.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/cell_model.h"

namespace ivcurve::python {

struct NamedArgument {
  const char* Name;
  pybind11::handle Value;
};

class CellColumns {
 public:
  // Reads every value with ParameterValue. Raises ValueError naming an
  // argument that is not numbers, for shapes that do not broadcast, and for
  // Series on different indexes.
  // Each cell's thermal voltages are formed with constants.
  explicit CellColumns(const std::vector<NamedArgument>& arguments, const PhysicalConstants& constants = ToolConstants);

  std::size_t Count() const { return count_; }

  // The value of one argument at element i of the broadcast shape, in C order.
  double Value(std::size_t argument, std::size_t i) const {
    return data_[argument][i * steps_[argument]];
  }

  // Whether elements i and j have the same values, bit for bit, in every
  // argument from `first` on: the same cell, which gives the same results.
  bool SameFrom(std::size_t first, std::size_t i, std::size_t j) const;

  // The cell of element i from the fields' arguments, which start at `first`
  // in the order of CellFieldRows.
  CellParameters Cell(std::size_t first, std::size_t i) const;

  // A new array of the broadcast shape, for a result.
  pybind11::array_t<double> NewResult() const;

  // The results by name, and a column "error" with the error text of each
  // element, "" where it has none: a dict, or a DataFrame when an argument was
  // a Series.
  pybind11::object Shaped(const std::vector<std::pair<const char*, pybind11::array>>& results,
                          const std::vector<std::string>& errors) const;

 private:
  std::vector<double> singles_;                    // the value of each single argument
  std::vector<pybind11::array_t<double>> arrays_;  // kept alive for data_
  std::vector<const double*> data_;
  std::vector<std::size_t> steps_;  // 0 for a single value, 1 for an array
  std::vector<pybind11::ssize_t> shape_;
  std::size_t count_ = 1;
  PhysicalConstants constants_;
  pybind11::object index_;  // the Series' index, or None
};

}  // namespace ivcurve::python
