#pragma once

// The module's functions, one group per source file.

#include <pybind11/pybind11.h>

#include "core/cell_model.h"

namespace ivcurve::python {

// The cell of the window's default field texts, the default of every function.
CellParameters DefaultCell();

void BindSweep(pybind11::module_& module);
void BindExactCurve(pybind11::module_& module);
void BindFit(pybind11::module_& module);
void BindArray(pybind11::module_& module);
void BindReadCurve(pybind11::module_& module);
void BindPvlibSolvers(pybind11::module_& module);

}  // namespace ivcurve::python
