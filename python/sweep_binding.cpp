#include <pybind11/numpy.h>

#include <exception>
#include <string>
#include <vector>

#include "python/bindings.h"
#include "python/cell_arguments.h"
#include "python/core_errors.h"
#include "python/math_report_capture.h"
#include "run/output_text.h"
#include "run/simulation.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace ivcurve::python {
namespace {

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

py::dict Sweep(const py::args& extra, const py::kwargs& kwargs) {
  const CellArguments arguments("sweep", extra, kwargs, {});
  // In the window's order, so that the first text that is not a number is
  // the one reported.
  CellParameters params;
  for (int row = 0; row < CellFieldCount; ++row) {
    params.*CellFieldRows[row].Member =
        ParameterValue(CellFieldRows[row].Name, arguments.Field(row));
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
  py::options options;
  options.disable_function_signatures();
  const std::string doc = SignatureDoc("sweep", "", {}) + R"(The window's run of one cell, bit for bit.

Each parameter is a number or a text, read as the window reads its field (with
"." as decimal separator); the defaults are the window's:
)" + KeywordDoc({}) + R"(
Returns a dict: V (V) and I (A, forward positive), the sweep's 1100 samples
from -0.2 V in 1 mV steps; the figures as numbers:
)" + ColumnsDoc(SweepFigureRows) + R"(and texts, the same figures as the window's result fields write them.

A run that fails raises its error (an ivcurve.Error) with the window's message;
the error's V and I hold the samples found before the failure. An overflowing
exponential is no error: the run goes on, and ivcurve.OverflowWarning tells of
it once the run has ended.)";
  module.def("sweep", &Sweep, doc.c_str());
}

}  // namespace ivcurve::python
