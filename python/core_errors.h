#pragma once

// The core's error classes as Python exceptions: one class for each, all under
// ivcurve.Error, and each also under the built-in exception of its kind
// (ivcurve.ZeroDivideError is a ZeroDivisionError, ivcurve.SearchDivergedError
// a RuntimeError), so plain Python handlers catch them too; memory that
// cannot be had (std::bad_alloc) is ivcurve.OutOfMemoryError, a MemoryError. The message is in
// English, or the window's Japanese one when the user's locale asks for it.

#include <pybind11/pybind11.h>

#include "core/errors.h"

namespace ivcurve::python {

// Creates the classes in the module and lets every binding raise the core's
// errors as them.
void BindCoreErrors(pybind11::module_& module);

// The Python exception object for a core error, for a binding that adds
// attributes before raising it.
pybind11::object PythonError(const Exception& error);

// The message a Python exception carries, in the user's language.
std::string ShownMessage(const Exception& error);

}  // namespace ivcurve::python
