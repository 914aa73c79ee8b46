#include <pybind11/numpy.h>

#include <string>
#include <vector>

#include "fit/fit_cell.h"
#include "fit/fit_report.h"
#include "python/bindings.h"
#include "python/cell_arguments.h"
#include "run/fit_run.h"
#include "run/simulation.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace ivcurve::python {
namespace {

using Column = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The points in the model's convention, forward positive.
std::vector<SweepSample> MeasuredPoints(const Column& V, const Column& I,
                                          const std::string& current) {
  if (current != "forward" && current != "generated") {
    throw py::value_error("current must be \"forward\" or \"generated\", not \"" + current + "\"");
  }
  if (V.ndim() != 1 || I.ndim() != 1 || V.size() != I.size()) {
    throw py::value_error("V and I must be one-dimensional and of one length");
  }
  const double sign = current == "generated" ? -1 : 1;
  std::vector<SweepSample> points;
  for (py::ssize_t i = 0; i < V.size(); ++i) points.push_back({V.at(i), sign * I.at(i)});
  return points;
}

py::dict FitResultOf(const FitResult& fit) {
  const CellParameters& c = fit.Cell;
  py::dict cell;
  for (const CellField& field : CellFieldRows) cell[py::str(field.Name.data(), field.Name.size())] = c.*field.Member;
  py::dict intervals;
  py::dict notes;
  for (int p = 0; p < FittedParameterCount; ++p) {
    const auto parameter = static_cast<FittedParameter>(p);
    const ParameterEstimate& estimate = fit.Estimate(parameter);
    const py::str name(FittedParameterName(parameter));
    intervals[name] = py::make_tuple(estimate.Low, estimate.High);
    if (!estimate.Note.empty()) notes[name] = estimate.Note;
  }
  py::dict result;
  result["cell"] = cell;
  result["RMSE"] = fit.Rmse;
  result["ci95"] = intervals;
  result["notes"] = notes;
  return result;
}

// {"n": 1.3, "Rsh": inf}: the fitted parameters to hold, by field name.
HeldParameters HeldOf(const py::dict& hold) {
  HeldParameters held;
  for (const auto& [key, value] : hold) {
    const std::string name = py::str(key);
    const std::optional<FittedParameter> parameter = FindFittedParameter(name);
    if (!parameter) throw py::value_error("hold takes Jph, Rs, Rsh, n and Jo, not \"" + name + "\"");
    held[static_cast<int>(*parameter)] = value.cast<double>();
  }
  return held;
}

py::dict Fit(const Column& V, const Column& I, const py::object& S, const py::object& T,
             const py::object& Ns, const std::string& current, const py::dict& hold) {
  const std::vector<SweepSample> points = MeasuredPoints(V, I, current);
  const double area = ParameterValue("S", S);
  const double temperature = ParameterValue("T", T);
  const double cellsInSeries = ParameterValue("Ns", Ns);
  const HeldParameters held = HeldOf(hold);
  CheckedFit fit;
  {
    const py::gil_scoped_release released;
    fit = FitMeasuredCurve(points, area, temperature, cellsInSeries, held);
  }
  for (const std::string& warning : fit.Warnings) {
    if (PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
  }
  return FitResultOf(fit.Result);
}

}  // namespace

void BindFit(py::module_& module) {
  const CellParameters d = DefaultCell();
  module.def("fit", &Fit, "V"_a, "I"_a, py::kw_only(), "S"_a = d.S, "T"_a = d.T, "Ns"_a = 1,
             "current"_a = "forward", "hold"_a = py::dict(),
             R"(The single-diode cell that best reproduces a measured curve.

V (V) and I (A) are the measured points, in any order; current tells how I is
counted: "forward" as the model counts it (a lit cell carries negative
current), "generated" as curve tracers do (positive). S (cm^2) and T (K) are the
cell's area and temperature, Ns the cells in series of a module (each of area
S; n is then per cell), numbers or field texts; Jph, Rs, Rsh, n and Jo are
fitted, by least squares on the exact current, without any starting guess, but
for those that hold gives by name, which keep its values
(hold={"n": 1.3, "Rsh": float("inf")}). A fit that misses the curve by more
than 2 % of its current raises FitError, naming what to check.

Returns a dict: cell, the seven parameters by field name (ready for
exact_current(V, **fit["cell"])); RMSE (A) of the exact current at the
measured voltages; ci95, the 95 % confidence interval (low, high) of each fitted
parameter (NaN when there are no more points than parameters); and notes, for
each parameter the data do not determine, why (its estimate and interval are
still given), and "held at the value given" for a held one (interval NaN).
Raises ivcurve.FitError when no single-diode cell reproduces the curve, for S
or T not positive, or for fewer than five distinct voltages.)");
}

}  // namespace ivcurve::python
