// The compiled module of the package ivcurve: the window's run, the exact curve
// and the fit for Python.

#include "python/bindings.h"
#include "python/core_errors.h"
#include "python/math_report_capture.h"
#include "run/simulation.h"

namespace ivcurve::python {

// Parsed anew on each call from the default input texts, with '.' given outright.
CellParameters DefaultCell() { return ParseCellParameters(DefaultInputTexts, '.'); }

}  // namespace ivcurve::python

// Python finds the init function by this name, so it must match the extension's file name. The
// body runs at import, and a C++ exception leaving it becomes an ImportError.
PYBIND11_MODULE(_ivcurve, module) {
  module.doc() =
      "The single-diode solar cell of ivcurve: the window's run (sweep), and the exact curve "
      "for arrays of cells (exact_figures, exact_current), and the fit of the model to a measured "
      "curve (fit, fit_many) as read from its file (read_curve); modules, strings and arrays of cells "
      "under partial shade (array_cells, array_figures, array_curve).";
  module.attr("__version__") = IVCURVE_VERSION;
  // Each call adds its part to this one module object, the warning class ahead of the functions.
  ivcurve::python::BindCoreErrors(module);
  ivcurve::python::BindOverflowWarning(module);
  ivcurve::python::BindSweep(module);
  ivcurve::python::BindExactCurve(module);
  ivcurve::python::BindFit(module);
  ivcurve::python::BindArray(module);
  ivcurve::python::BindReadCurve(module);
  ivcurve::python::BindPvlibSolvers(module);
}
