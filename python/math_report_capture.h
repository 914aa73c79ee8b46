#pragma once

// The core tells of an overflowing exponential through the calling thread's
// report hook (core/math_error_report.h); the window shows a message box, the module
// issues the warning ivcurve.OverflowWarning with the box's text,
// "exp: OVERFLOW error", once the run has ended.

#include <pybind11/pybind11.h>

#include <string>

#include "core/math_error_report.h"

namespace ivcurve::python {

// Creates ivcurve.OverflowWarning in the module.
void BindOverflowWarning(pybind11::module_& module);

// For its lifetime the calling thread's hook records the first report instead
// of showing it. Each thread has its own hook, so runs on several Python
// threads each capture their own reports at the same time.
class MathReportCapture {
 public:
  MathReportCapture();

  // The report's text, empty when nothing was reported.
  const std::string& Report() const { return report_; }

 private:
  std::string report_;
  ScopedMathErrorReport recording_;
};

// Issues the report as ivcurve.OverflowWarning, unless it is empty. Needs the
// GIL; raises the warning when the warning filters make it an error.
void WarnOfMathReport(const std::string& report);

}  // namespace ivcurve::python
