#include <pybind11/numpy.h>

#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "core/field_text.h"
#include "python/bindings.h"
#include "python/core_errors.h"
#include "python/math_report_capture.h"
#include "run/output_text.h"
#include "run/output_record.h"
#include "run/simulation.h"
#include "run/tool_cell.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace ivcurve::python {
namespace {

// A field's value: a number as it is, a text as the window reads its field,
// or "inf" for an infinite shunt.
double FieldValue(std::string_view name, const py::handle value) {
  if (py::isinstance<py::str>(value)) {
    const std::string text = value.cast<std::string>();
    if (name == "Rsh" && text == InfiniteText) return std::numeric_limits<double>::infinity();
    return ParseFieldNumber(text, '.');
  }
  try {
    return py::float_(py::reinterpret_borrow<py::object>(value));
  } catch (py::error_already_set& failure) {
    if (!failure.matches(PyExc_TypeError) && !failure.matches(PyExc_ValueError)) throw;
    throw py::type_error(std::string(name) + " must be a number or a field text, not " +
                         py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
  }
}

py::dict SamplesOf(const std::vector<SweepSample>& samples) {
  const auto count = static_cast<py::ssize_t>(samples.size());
  py::array_t<double> V(count);
  py::array_t<double> I(count);
  for (py::ssize_t i = 0; i < count; ++i) {
    V.mutable_at(i) = samples[i].V;
    I.mutable_at(i) = samples[i].I;
  }
  py::dict curve;
  curve["V"] = V;
  curve["I"] = I;
  return curve;
}

py::dict Sweep(const py::object& S, const py::object& Jph, const py::object& Rs,
               const py::object& Rsh, const py::object& n, const py::object& T,
               const py::object& Jo, const py::object& Ns, double V_start, double V_stop, double V_step,
               double irradiance) {
  // In the window's order, so that the first text that is not a number is
  // the one reported.
  const py::handle fields[InputFieldCount] = {S, Jph, Rs, Rsh, n, T, Jo};
  CellParameters params;
  double* const values[InputFieldCount] = {&params.S, &params.Jph, &params.Rs, &params.Rsh,
                                           &params.n, &params.T,   &params.Jo};
  for (int i = 0; i < InputFieldCount; ++i) *values[i] = FieldValue(ParameterNames[i], fields[i]);
  params.Ns = FieldValue(CellsInSeriesName, Ns);
  if (!IsCellsInSeries(params.Ns)) {
    throw py::value_error("Ns must be a whole number of cells from 1 to 2048");
  }
  const SweepOptions options{{V_start, V_stop, V_step}, irradiance, MissingOpenCircuit::Undefined};

  std::vector<SweepSample> samples;
  RunOutcome outcome;
  std::string mathReport;
  std::exception_ptr failure;
  {
    const py::gil_scoped_release released;
    const MathReportCapture capture;
    try {
      outcome = SimulateCell(
          params, [&](const SweepSample& sample) { samples.push_back(sample); }, SearchMethod::Fast,
          MaxSweepEvaluations, options);
    } catch (const Exception&) {
      failure = std::current_exception();
    }
    mathReport = capture.Report();
  }
  WarnOfMathReport(mathReport);
  py::dict result = SamplesOf(samples);
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const Exception& error) {
      const py::object raised = PythonError(error);
      raised.attr("V") = result["V"];
      raised.attr("I") = result["I"];
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(raised.ptr())), raised.ptr());
    }
    throw py::error_already_set();
  }
  const FigureTexts texts = FormatFigures(outcome.Figures, '.');
  const double figures[PrintedFigureCount] = {
      outcome.Figures.Pmax, outcome.Figures.FF,  outcome.Figures.Efficiency, outcome.Figures.Roc,
      outcome.Figures.Rsc,  outcome.Figures.Isc, outcome.Figures.Voc};
  py::dict shown;
  for (int i = 0; i < PrintedFigureCount; ++i) {
    const py::str name(FigureNames[i].data(), FigureNames[i].size());
    result[name] = figures[i];
    shown[name] = std::isnan(figures[i]) ? std::string(UndefinedText) : texts[i];
  }
  result["texts"] = shown;
  if (const std::string undefined = UndefinedFigureNames(outcome.Figures); !undefined.empty()) {
    const std::string message = undefined + " undefined: the sweep does not cross both zero voltage and zero "
                                "current; V_start and V_stop widen it";
    if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 1) != 0) throw py::error_already_set();
  }
  return result;
}

}  // namespace

void BindSweep(py::module_& module) {
  const CellParameters d = DefaultCell();
  module.def("sweep", &Sweep, py::kw_only(), "S"_a = d.S, "Jph"_a = d.Jph, "Rs"_a = d.Rs,
             "Rsh"_a = d.Rsh, "n"_a = d.n, "T"_a = d.T, "Jo"_a = d.Jo, "Ns"_a = 1,
             "V_start"_a = StartVoltage, "V_stop"_a = EndVoltage, "V_step"_a = VoltageStep,
             "irradiance"_a = DefaultIrradiance,
             R"(The window's run of one cell, bit for bit with the defaults.

Each parameter is a number or a text, read as the window reads its field (with
"." as decimal separator): S in cm^2, Jph and Jo in A/cm^2, Rs and Rsh in Ohm,
T in K; the defaults are the window's; Rsh may be inf (or "inf"). Ns cells in
series make a module (diode voltage Ns*n*k*T/q, each cell of area S).
V_start, V_stop and V_step choose the voltages: a running sum from V_start
while it is at most V_stop (at most 10 million). irradiance (W/m^2) is the
light of the efficiency.

Returns a dict: V (V) and I (A, forward positive), the sweep's samples (by
default 1100, from -0.2 V in 1 mV steps); the figures Pmax (W), FF,
Efficiency (%), Roc (Ohm), Rsc (Ohm), Isc (A) and Voc (V); and texts, the same
figures as the window's result fields write them. Figures whose samples the
range does not hold (Voc, FF and Roc when the curve never crosses zero current,
Isc and Rsc when the range does not hold V = 0) are NaN ("undefined" in texts),
and a RuntimeWarning names them.

A run that fails raises its error (an ivcurve.Error) with the window's message;
the error's V and I hold the samples found before the failure. An overflowing
exponential is no error: the run goes on, and ivcurve.OverflowWarning tells of
it once the run has ended.)");
}

}  // namespace ivcurve::python
