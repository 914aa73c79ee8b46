#include <array>
#include <cmath>
#include <limits>

#include "core/exact_curve.h"
#include "python/bindings.h"
#include "python/cell_columns.h"
#include "python/core_errors.h"
#include "python/parallel_cells.h"
#include "run/output_text.h"
#include "run/simulation.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace ivcurve::python {
namespace {

constexpr double NoAnswer = std::numeric_limits<double>::quiet_NaN();

std::vector<NamedArgument> CellArguments(const py::object& S, const py::object& Jph,
                                         const py::object& Rs, const py::object& Rsh,
                                         const py::object& n, const py::object& T,
                                         const py::object& Jo) {
  const py::object values[InputFieldCount] = {S, Jph, Rs, Rsh, n, T, Jo};
  std::vector<NamedArgument> arguments;
  for (int i = 0; i < InputFieldCount; ++i)
    arguments.push_back({CellFieldRows[i].Name.data(), values[i]});
  return arguments;
}

py::object ExactFiguresOf(const py::object& S, const py::object& Jph, const py::object& Rs,
                          const py::object& Rsh, const py::object& n, const py::object& T,
                          const py::object& Jo, unsigned threads) {
  const CellColumns cells(CellArguments(S, Jph, Rs, Rsh, n, T, Jo));
  std::vector<py::array_t<double>> results;
  std::array<double*, ExactFigureCount> out;
  for (int f = 0; f < ExactFigureCount; ++f) {
    results.push_back(cells.NewResult());
    out[f] = results.back().mutable_data();
  }
  std::vector<std::string> errors(cells.Count());
  ForEachCell(cells.Count(), WorkerCount(threads, cells.Count()), [&](std::size_t i) {
    try {
      const ExactFigures figures = ComputeExactFigures(cells.Cell(0, i));
      for (int f = 0; f < ExactFigureCount; ++f) out[f][i] = figures.*ExactFigureRows[f].Member;
    } catch (const Exception& error) {
      for (int f = 0; f < ExactFigureCount; ++f) out[f][i] = NoAnswer;
      errors[i] = ShownMessage(error);
    }
  });
  std::vector<std::pair<const char*, py::array>> named;
  for (int f = 0; f < ExactFigureCount; ++f)
    named.emplace_back(ExactFigureRows[f].Name.data(), results[f]);
  return cells.Shaped(named, errors);
}

py::object ExactCurrentOf(const py::object& V, const py::object& S, const py::object& Jph,
                          const py::object& Rs, const py::object& Rsh, const py::object& n,
                          const py::object& T, const py::object& Jo, unsigned threads) {
  std::vector<NamedArgument> arguments{{"V", V}};
  for (const NamedArgument& argument : CellArguments(S, Jph, Rs, Rsh, n, T, Jo)) {
    arguments.push_back(argument);
  }
  const CellColumns cells(arguments);
  py::array_t<double> currents = cells.NewResult();
  double* out = currents.mutable_data();
  const double* voltages = cells.Column(0);
  std::vector<std::string> errors(cells.Count());
  ForEachCell(cells.Count(), WorkerCount(threads, cells.Count()), [&](std::size_t i) {
    try {
      out[i] = ExactCurrent(cells.Cell(1, i), voltages[i]);
    } catch (const Exception& error) {
      out[i] = NoAnswer;
      errors[i] = ShownMessage(error);
    }
  });
  return cells.Shaped({{"I", currents}}, errors);
}

}  // namespace

void BindExactCurve(py::module_& module) {
  const CellParameters d = DefaultCell();
  module.def("exact_figures", &ExactFiguresOf, py::kw_only(), "S"_a = d.S, "Jph"_a = d.Jph,
             "Rs"_a = d.Rs, "Rsh"_a = d.Rsh, "n"_a = d.n, "T"_a = d.T, "Jo"_a = d.Jo,
             "threads"_a = 0,
             R"(The figures of merit of the exact single-diode curve, for one cell or many.

Every parameter is a number, an array or a pandas Series; they broadcast as
numpy broadcasts. S in cm^2, Jph and Jo in A/cm^2, Rs and Rsh in Ohm, T in K.

Returns a dict of arrays of the broadcast shape (numpy scalars when every
argument is a scalar), or a DataFrame on the Series' index when an argument is a
Series: Isc (A, generated current at V = 0), Voc (V), Pmax (W), Vmp (V), Imp
(A, generated current at Vmp), FF, Efficiency (%), Roc (Ohm, -dV/dI at open
circuit, negative), Rsc (Ohm, +dV/dI at short circuit), each to full double
precision, and error: "" for a cell with figures, else the message of the error
that it has instead, its figures NaN.

threads: how many threads share a large array; 0 for one per core.)");
  module.def("exact_current", &ExactCurrentOf, "V"_a, py::kw_only(), "S"_a = d.S, "Jph"_a = d.Jph,
             "Rs"_a = d.Rs, "Rsh"_a = d.Rsh, "n"_a = d.n, "T"_a = d.T, "Jo"_a = d.Jo,
             "threads"_a = 0,
             R"(The current of the exact single-diode curve at voltage V (in V).

V and every parameter are numbers, arrays or pandas Series, broadcast together
as in exact_figures. Returns I (A, forward positive, to full double precision)
and error ("" or the message of the element's error, its I NaN), as a dict of
arrays or a DataFrame as exact_figures does.)");
}

}  // namespace ivcurve::python
