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
#include "run/tool_cell.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace ivcurve::python {
namespace {

constexpr double NoAnswer = std::numeric_limits<double>::quiet_NaN();

// The figures in the order of ExactFigureNames.
constexpr std::array<double ExactFigures::*, ExactFigureCount> ExactFigureFields = {
    &ExactFigures::Isc,        &ExactFigures::Voc, &ExactFigures::Pmax,
    &ExactFigures::Vmp,        &ExactFigures::Imp, &ExactFigures::FF,
    &ExactFigures::Efficiency, &ExactFigures::Roc, &ExactFigures::Rsc,
    &ExactFigures::Ix,         &ExactFigures::Ixx};

// The seven fields, then Ns: the cell of element i is ModuleCell(cells, first, i).
std::vector<NamedArgument> CellArguments(const py::object& S, const py::object& Jph,
                                         const py::object& Rs, const py::object& Rsh,
                                         const py::object& n, const py::object& T,
                                         const py::object& Jo, const py::object& Ns) {
  const py::object values[InputFieldCount] = {S, Jph, Rs, Rsh, n, T, Jo};
  std::vector<NamedArgument> arguments;
  for (int i = 0; i < InputFieldCount; ++i)
    arguments.push_back({ParameterNames[i].data(), values[i]});
  arguments.push_back({CellsInSeriesName.data(), Ns});
  return arguments;
}

CellParameters ModuleCell(const CellColumns& cells, std::size_t first, std::size_t i) {
  CellParameters cell = cells.Cell(first, i);
  cell.Ns = cells.Column(first + InputFieldCount)[i];
  return cell;
}

// The curve at a column of voltages or currents: I at V, or V at I. The
// currents of a generated convention are -I: currentSign -1 turns them into
// the solver's forward currents and back.
py::object CurveColumn(const char* argumentName, const py::object& argument, const char* resultName,
                       const std::vector<NamedArgument>& cellArguments, unsigned threads,
                       double argumentSign, double resultSign, double (*solve)(const CellParameters&, double)) {
  std::vector<NamedArgument> arguments{{argumentName, argument}};
  arguments.insert(arguments.end(), cellArguments.begin(), cellArguments.end());
  const CellColumns cells(arguments);
  py::array_t<double> results = cells.NewResult();
  double* out = results.mutable_data();
  const double* given = cells.Column(0);
  std::vector<std::string> errors(cells.Count());
  ForEachCell(cells.Count(), WorkerCount(threads, cells.Count()), [&](std::size_t i) {
    try {
      out[i] = resultSign * solve(ModuleCell(cells, 1, i), argumentSign * given[i]);
    } catch (const Exception& error) {
      out[i] = NoAnswer;
      errors[i] = ShownMessage(error);
    }
  });
  return cells.Shaped({{resultName, results}}, errors);
}

// The sign that turns currents of the convention into forward currents.
double CurrentSign(const std::string& convention) {
  if (convention == "forward") return 1;
  if (convention == "generated") return -1;
  throw py::value_error("convention must be \"forward\" or \"generated\", not \"" + convention + "\"");
}

py::object ExactFiguresOf(const py::object& S, const py::object& Jph, const py::object& Rs,
                          const py::object& Rsh, const py::object& n, const py::object& T,
                          const py::object& Jo, const py::object& Ns, const py::object& irradiance,
                          unsigned threads) {
  std::vector<NamedArgument> arguments = CellArguments(S, Jph, Rs, Rsh, n, T, Jo, Ns);
  arguments.push_back({"irradiance", irradiance});
  const CellColumns cells(arguments);
  const double* irradiances = cells.Column(InputFieldCount + 1);
  std::vector<py::array_t<double>> results;
  std::array<double*, ExactFigureCount> out;
  for (int f = 0; f < ExactFigureCount; ++f) {
    results.push_back(cells.NewResult());
    out[f] = results.back().mutable_data();
  }
  std::vector<std::string> errors(cells.Count());
  ForEachCell(cells.Count(), WorkerCount(threads, cells.Count()), [&](std::size_t i) {
    try {
      const ExactFigures figures = ComputeExactFigures(ModuleCell(cells, 0, i), irradiances[i]);
      for (int f = 0; f < ExactFigureCount; ++f) out[f][i] = figures.*ExactFigureFields[f];
    } catch (const Exception& error) {
      for (int f = 0; f < ExactFigureCount; ++f) out[f][i] = NoAnswer;
      errors[i] = ShownMessage(error);
    }
  });
  std::vector<std::pair<const char*, py::array>> named;
  for (int f = 0; f < ExactFigureCount; ++f)
    named.emplace_back(ExactFigureNames[f].data(), results[f]);
  return cells.Shaped(named, errors);
}

py::object ExactCurrentOf(const py::object& V, const py::object& S, const py::object& Jph,
                          const py::object& Rs, const py::object& Rsh, const py::object& n,
                          const py::object& T, const py::object& Jo, const py::object& Ns,
                          const std::string& convention, unsigned threads) {
  return CurveColumn("V", V, "I", CellArguments(S, Jph, Rs, Rsh, n, T, Jo, Ns), threads, 1, CurrentSign(convention),
                     &ExactCurrent);
}

py::object ExactVoltageOf(const py::object& I, const py::object& S, const py::object& Jph,
                          const py::object& Rs, const py::object& Rsh, const py::object& n,
                          const py::object& T, const py::object& Jo, const py::object& Ns,
                          const std::string& convention, unsigned threads) {
  return CurveColumn("I", I, "V", CellArguments(S, Jph, Rs, Rsh, n, T, Jo, Ns), threads, CurrentSign(convention), 1,
                     &ExactVoltage);
}

}  // namespace

void BindExactCurve(py::module_& module) {
  const CellParameters d = DefaultCell();
  module.def("exact_figures", &ExactFiguresOf, py::kw_only(), "S"_a = d.S, "Jph"_a = d.Jph,
             "Rs"_a = d.Rs, "Rsh"_a = d.Rsh, "n"_a = d.n, "T"_a = d.T, "Jo"_a = d.Jo, "Ns"_a = 1,
             "irradiance"_a = DefaultIrradiance, "threads"_a = 0,
             R"(The figures of merit of the exact single-diode curve, for one cell or many.

Every parameter is a number, an array or a pandas Series; they broadcast as
numpy broadcasts. S in cm^2, Jph and Jo in A/cm^2, Rs and Rsh in Ohm (inf for
no shunt), T in K; Ns cells in series make a module (diode voltage
Ns*n*k*T/q, each cell of area S); irradiance in W/m^2 for the efficiency.

Returns a dict of arrays of the broadcast shape (numpy scalars when every
argument is a scalar), or a DataFrame on the Series' index when an argument is a
Series: Isc (A, generated current at V = 0), Voc (V), Pmax (W), Vmp (V), Imp
(A, generated current at Vmp), FF, Efficiency (%), Roc (Ohm, -dV/dI at open
circuit, negative), Rsc (Ohm, +dV/dI at short circuit), Ix and Ixx (A,
generated currents at Voc/2 and (Voc+Vmp)/2), each to full double precision,
and error: "" for a cell with figures, else the message of the error that it
has instead, its figures NaN. A cell without light (Jph = 0) has no error:
its figures are 0 but for Roc and Rsc, and FF and Efficiency are NaN.

threads: how many threads share a large array; 0 for one per core.)");
  module.def("exact_current", &ExactCurrentOf, "V"_a, py::kw_only(), "S"_a = d.S, "Jph"_a = d.Jph,
             "Rs"_a = d.Rs, "Rsh"_a = d.Rsh, "n"_a = d.n, "T"_a = d.T, "Jo"_a = d.Jo, "Ns"_a = 1,
             "convention"_a = "forward", "threads"_a = 0,
             R"(The current of the exact single-diode curve at voltage V (in V).

V and every parameter are numbers, arrays or pandas Series, broadcast together
as in exact_figures. Returns I (A, to full double precision: forward, negative
for a lit cell, or with convention="generated" the generated current -I) and
error ("" or the message of the element's error, its I NaN), as a dict of
arrays or a DataFrame as exact_figures does.)");
  module.def("exact_voltage", &ExactVoltageOf, "I"_a, py::kw_only(), "S"_a = d.S, "Jph"_a = d.Jph,
             "Rs"_a = d.Rs, "Rsh"_a = d.Rsh, "n"_a = d.n, "T"_a = d.T, "Jo"_a = d.Jo, "Ns"_a = 1,
             "convention"_a = "forward", "threads"_a = 0,
             R"(The voltage of the exact single-diode curve at current I (in A).

I is a forward current (negative for a lit cell delivering power), or a
generated current with convention="generated". I and every parameter broadcast
as in exact_current. Returns V (V, within a unit in the last place) and error
("" or the message of the element's error, its V NaN: a current that no
voltage gives, such as a reverse current beyond Jo*S without a shunt).)");
}

}  // namespace ivcurve::python
