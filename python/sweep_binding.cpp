#include <pybind11/numpy.h>

#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "python/bindings.h"
#include "python/cell_arguments.h"
#include "python/core_errors.h"
#include "python/interrupt_watch.h"
#include "python/math_report_capture.h"
#include "run/output_text.h"
#include "io/output_record.h"
#include "run/simulation.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace ivcurve::python {
namespace {

// The sweep's own keywords, after the cell's fields.
const std::vector<OwnKeyword> SweepKeywords = {
    {"V_start", "-0.2", "the first voltage, in V"},
    {"V_stop", "0.9", "the sweep goes on while the voltage is at most this, in V"},
    {"V_step", "0.001", "added to the running voltage, in V (at most 10 million samples)"},
    IrradianceKeyword,
};

// An own keyword's value: the call's argument, read as a parameter, or its default.
double OwnValue(const CellArguments& arguments, const char* name, double byDefault) {
  const py::handle given = arguments.Own(name);
  return given ? ParameterValue(name, given) : byDefault;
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

// Thrown from the sweep's sample callback to leave the run at Ctrl-C.
struct SweepInterrupted {};

py::dict Sweep(const py::args& extra, const py::kwargs& kwargs) {
  const CellArguments arguments("sweep", extra, kwargs, SweepKeywords);
  // In the window's order, so that the first text that is not a number is
  // the one reported.
  CellParameters params;
  for (int row = 0; row < CellFieldCount; ++row) {
    params.*CellFieldRows[row].Member =
        ParameterValue(CellFieldRows[row].Name, arguments.Field(row));
  }
  const VoltageRange defaultRange;
  const SweepOptions options{{OwnValue(arguments, "V_start", defaultRange.Start),
                              OwnValue(arguments, "V_stop", defaultRange.Stop),
                              OwnValue(arguments, "V_step", defaultRange.Step)},
                             OwnValue(arguments, IrradianceKeyword.Name, DefaultIrradiance),
                             MissingOpenCircuit::Undefined};

  std::vector<SweepSample> samples;
  RunOutcome outcome;
  std::string mathReport;
  std::exception_ptr failure;
  InterruptWatch watch;
  {
    const py::gil_scoped_release released;
    const MathReportCapture capture;
    try {
      outcome = SimulateCell(
          params,
          [&](const SweepSample& sample) {
            if (watch.Interrupted()) throw SweepInterrupted{};
            samples.push_back(sample);
          },
          SearchMethod::Fast, MaxSweepEvaluations, options);
    } catch (const Exception&) {
      failure = std::current_exception();
    } catch (const SweepInterrupted&) {
    }
    mathReport = capture.Report();
  }
  if (watch.WasInterrupted()) throw py::error_already_set();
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
    const double value = outcome.Figures.*figure.Member;
    result[name] = value;
    shown[name] = std::isnan(value) ? std::string(UndefinedText) : texts[i];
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
  py::options options;
  options.disable_function_signatures();
  const std::string doc = SignatureDoc("sweep", "", SweepKeywords) + R"(The window's run of one cell, bit for bit with the defaults.

Each parameter is a number or a text, read as the window reads its field (with
"." as decimal separator; Rsh may be "inf", no shunt); the defaults are the
window's:
)" + KeywordDoc(SweepKeywords) + R"(
Returns a dict: V (V) and I (A, forward positive), the sweep's samples (by
default 1100, from -0.2 V in 1 mV steps); the figures as numbers:
)" + ColumnsDoc(SweepFigureRows) + R"(and texts, the same figures as the window's result fields write them. Figures
whose samples the range does not hold (Voc, FF and Roc when the curve never
crosses zero current, Isc and Rsc when the range does not hold V = 0) are NaN
("undefined" in texts), and a RuntimeWarning names them.

A run that fails raises its error (an ivcurve.Error) with the window's message;
the error's V and I hold the samples found before the failure. An overflowing
exponential is no error: the run goes on, and ivcurve.OverflowWarning tells of
it once the run has ended.)";
  module.def("sweep", &Sweep, doc.c_str());
}

}  // namespace ivcurve::python
