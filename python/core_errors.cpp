/*
 * Makes the module's Python exception classes and turns the core's C++ errors into them.
 * ErrorClasses is the one table behind both steps: BindCoreErrors creates a class per row and
 * stores it in PythonClasses under the row's index, and PythonError picks a row for an error and
 * calls the class stored there. BindCoreErrors must therefore have run before PythonError is used.
 * It also registers the translator through which exceptions leaving bound functions reach Python.
 */
#include "python/core_errors.h"

#include <array>
#include <new>

#include "array/array_table.h"
#include "fit/fit_cell.h"
#include "io/measured_curve_error.h"
#include "module/datasheet_fit.h"
#include "module/module_inputs.h"
#include "run/error_message.h"

namespace py = pybind11;

namespace ivcurve::python {
namespace {

struct ErrorClass {
  const char* Name;      // in the module
  int Parent;            // index of the parent class, -1 for ivcurve.Error
  // With this second base a script can catch the error by the built-in name too, for instance
  // ZeroDivideError as ZeroDivisionError. A null leaves just what the parent brings:
  // InvalidOpError is an ArithmeticError through MathError.
  PyObject* BuiltinKin;  // a built-in base besides the parent, or nullptr
  bool (*Matches)(const Exception&);
  const char* Doc;
};

// The cast also succeeds for classes derived from CoreError, so one error can match several rows.
template <typename CoreError>
bool Is(const Exception& error) {
  return dynamic_cast<const CoreError*>(&error) != nullptr;
}

// Must equal the number of rows in ErrorClasses. More rows do not compile; fewer leave entries
// whose Name and Matches are null, and both are used unchecked.
constexpr std::size_t ErrorClassCount = 17;
// The class of std::bad_alloc, which is none of the core's errors: the last row.
constexpr std::size_t OutOfMemoryClass = ErrorClassCount - 1;
constexpr const char* OutOfMemoryText = "out of memory; smaller arrays or a higher memory limit let the call run";

// Every parent before its children, so that the last class that matches an
// error is its own.
std::array<ErrorClass, ErrorClassCount> ErrorClasses() {
  // Parent is a row number in this same table, so a row inserted or moved shifts the numbers of
  // those after it; the three children of MathError hold 1. The out-of-memory row has to stay
  // last, and its Matches returns false so that PythonError never picks it.
  return {{
      {"Error", -1, PyExc_Exception, [](const Exception&) { return true; },
       "Any error of a run, of the exact curve or of a fit."},
      {"MathError", 0, PyExc_ArithmeticError, Is<EMathError>, "A floating-point fault."},
      {"InvalidOpError", 1, nullptr, Is<EInvalidOp>,
       "An invalid floating-point operation (0/0, inf-inf, a NaN)."},
      {"ZeroDivideError", 1, PyExc_ZeroDivisionError, Is<EZeroDivide>,
       "A finite non-zero number divided by zero."},
      {"OverflowError", 1, PyExc_OverflowError, Is<EOverflow>, "A result beyond the double range."},
      {"ConvertError", 0, PyExc_ValueError, Is<EConvertError>,
       "A parameter text that is not a number."},
      {"SearchDivergedError", 0, PyExc_RuntimeError, Is<ESearchDiverged>,
       "A current search of the sweep that cannot end."},
      {"InvalidParameterError", 0, PyExc_ValueError, Is<EInvalidParameter>,
       "A parameter for which the exact curve is not defined."},
      {"NoOpenCircuitError", 0, PyExc_ValueError, Is<ENoOpenCircuit>,
       "A curve that never reaches zero current."},
      {"NoOpenCircuitVoltageError", 0, PyExc_ValueError, Is<ENoOpenCircuitVoltage>,
       "A cell whose exact curve reaches zero current at no voltage."},
      {"VoltageRangeError", 0, PyExc_ValueError, Is<EInvalidVoltageRange>,
       "A voltage range that gives no sweep: reversed, not advancing, or over 10 million samples."},
      {"FitError", 0, PyExc_ValueError, Is<EFitError>,
       "A measured curve that no single-diode cell reproduces, or points the fit cannot take."},
      {"CurveFileError", 0, PyExc_ValueError, Is<EMeasuredCurveError>,
       "A measured curve file that cannot be read: its header, a row, or a limit, named by line."},
      {"DatasheetError", 0, PyExc_RuntimeError, Is<pvmodule::EDatasheetError>,
       "A datasheet that no physical cell matches: the message names the equation that cannot be met."},
      {"ModuleValuesError", 0, PyExc_ValueError, Is<pvmodule::EModuleValues>,
       "A module value its model does not take, or one it needs and is not given."},
      {"ArrayTableError", 0, PyExc_ValueError, Is<array::ArrayTableError>,
       "A table of cells that is no array: the message names the row and the column."},
      {"OutOfMemoryError", 0, PyExc_MemoryError, [](const Exception&) { return false; },
       "Memory that the call could not have."},
  }};
}

// The module's classes, made once when it is imported and kept for the life
// of the process, as the module itself is.
std::array<PyObject*, ErrorClassCount> PythonClasses;

}  // namespace

void BindCoreErrors(py::module_& module) {
  const auto classes = ErrorClasses();
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const ErrorClass& error = classes[i];
    py::list bases;
    // The parent's class is read from PythonClasses, which an earlier turn of this loop has filled
    // because parents stand first.
    if (error.Parent >= 0) bases.append(py::handle(PythonClasses[error.Parent]));
    if (error.BuiltinKin != nullptr) bases.append(py::handle(error.BuiltinKin));
    const std::string qualifiedName = std::string("ivcurve.") + error.Name;
    PyObject* type = PyErr_NewExceptionWithDoc(qualifiedName.c_str(), error.Doc,
                                               py::tuple(bases).ptr(), nullptr);
    if (type == nullptr) throw py::error_already_set();
    // The new reference is kept here for good; add_object takes another one for the module.
    PythonClasses[i] = type;
    module.add_object(error.Name, py::handle(type));
  }
  // An exception that neither handler catches leaves the lambda, and pybind11 then offers it to
  // the translators registered earlier.
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const Exception& error) {
      const py::object raised = PythonError(error);
      // The class is taken from the object just made, so type and value agree.
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(raised.ptr())), raised.ptr());
    } catch (const std::bad_alloc&) {
      // std::bad_alloc is no Exception and cannot go through PythonError, so its class and text
      // are set directly.
      PyErr_SetString(PythonClasses[OutOfMemoryClass], OutOfMemoryText);
    }
  });
}

// Returns an exception object without raising it, so a caller can also hand it on as a value.
py::object PythonError(const Exception& error) {
  const auto classes = ErrorClasses();
  std::size_t own = 0;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    // The search does not stop at the first match. An EOverflow matches row 0, as all errors do,
    // and later row 4, which replaces it and gives OverflowError. An error that no other row knows
    // stays at 0, ivcurve.Error.
    if (classes[i].Matches(error)) own = i;
  }
  return py::reinterpret_borrow<py::object>(PythonClasses[own])(ShownMessage(error));
}

// The text has to be UTF-8, because pybind11 decodes a std::string that way when PythonError
// passes it to the class.
std::string ShownMessage(const Exception& error) {
  // Read at each error, so that a script that sets os.environ["LANG"] is heard.
  return ShownErrorText(error, {UserMessageLanguage()});
}

}  // namespace ivcurve::python
