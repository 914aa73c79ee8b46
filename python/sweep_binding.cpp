#include <pybind11/numpy.h>

#include <exception>
#include <string>
#include <vector>

#include "core/field_text.h"
#include "python/bindings.h"
#include "python/core_errors.h"
#include "python/math_report_capture.h"
#include "run/output_text.h"
#include "run/simulation.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace ivcurve::python {
namespace {

// A field's value: a number as it is, a text as the window reads its field.
double FieldValue(std::string_view name, const py::handle value) {
  if (py::isinstance<py::str>(value)) return ParseFieldNumber(value.cast<std::string>(), '.');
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
               const py::object& Jo) {
  // In the window's order, so that the first text that is not a number is
  // the one reported.
  const py::handle fields[InputFieldCount] = {S, Jph, Rs, Rsh, n, T, Jo};
  CellParameters params;
  for (int i = 0; i < InputFieldCount; ++i) {
    params.*CellFieldRows[i].Member = FieldValue(CellFieldRows[i].Name, fields[i]);
  }

  std::vector<SweepSample> samples;
  RunOutcome outcome;
  std::string mathReport;
  std::exception_ptr failure;
  {
    const py::gil_scoped_release released;
    const MathReportCapture capture;
    try {
      outcome = SimulateCell(params, [&](const SweepSample& sample) { samples.push_back(sample); });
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
  py::dict shown;
  for (int i = 0; i < SweepFigureCount; ++i) {
    const SweepFigure& figure = SweepFigureRows[i];
    const py::str name(figure.Name.data(), figure.Name.size());
    result[name] = outcome.Figures.*figure.Member;
    shown[name] = texts[i];
  }
  result["texts"] = shown;
  return result;
}

}  // namespace

void BindSweep(py::module_& module) {
  const CellParameters d = DefaultCell();
  module.def("sweep", &Sweep, py::kw_only(), "S"_a = d.S, "Jph"_a = d.Jph, "Rs"_a = d.Rs,
             "Rsh"_a = d.Rsh, "n"_a = d.n, "T"_a = d.T, "Jo"_a = d.Jo,
             R"(The window's run of one cell, bit for bit.

Each parameter is a number or a text, read as the window reads its field (with
"." as decimal separator): S in cm^2, Jph and Jo in A/cm^2, Rs and Rsh in Ohm,
T in K; the defaults are the window's.

Returns a dict: V (V) and I (A, forward positive), the sweep's 1100 samples
from -0.2 V in 1 mV steps; the figures Pmax (W), FF, Efficiency (%), Roc (Ohm),
Rsc (Ohm), Isc (A) and Voc (V); and texts, the same figures as the window's
result fields write them.

A run that fails raises its error (an ivcurve.Error) with the window's message;
the error's V and I hold the samples found before the failure. An overflowing
exponential is no error: the run goes on, and ivcurve.OverflowWarning tells of
it once the run has ended.)");
}

}  // namespace ivcurve::python
