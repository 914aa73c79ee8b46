#include "python/math_report_capture.h"

namespace py = pybind11;

namespace ivcurve::python {
namespace {

// Made once when the module is imported and kept, as the module is.
PyObject* OverflowWarningClass = nullptr;

}  // namespace

void BindOverflowWarning(py::module_& module) {
  OverflowWarningClass = PyErr_NewExceptionWithDoc(
      "ivcurve.OverflowWarning",
      "An exponential of the run overflowed: it counted as +infinity and the run went on.",
      PyExc_RuntimeWarning, nullptr);
  if (OverflowWarningClass == nullptr) throw py::error_already_set();
  module.add_object("OverflowWarning", py::handle(OverflowWarningClass));
}

MathReportCapture::MathReportCapture()
    : recording_([this](std::string_view function, std::string_view condition) {
        if (report_.empty())
          report_.append(function).append(": ").append(condition).append(" error");
      }) {}

void WarnOfMathReport(const std::string& report) {
  if (report.empty()) return;
  if (PyErr_WarnEx(OverflowWarningClass, report.c_str(), 1) != 0) throw py::error_already_set();
}

}  // namespace ivcurve::python
