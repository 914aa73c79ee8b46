#pragma once

// The module road of ivcurve-cli (--module): a module's reference parameters
// or datasheet values (--module-values) at --irradiance, read as the
// effective irradiance, and --temperature; its output as pvlib names it.

#include <string_view>

#include "io/output_record.h"
#include "module/module_inputs.h"

namespace ivcurve::cli {

// "I_L_ref=9.45,a_ref=1.59": each named value of the module's rows at its
// number; a UsageError names an unknown name, a value given twice or a text
// that is not a number.
pvmodule::ModuleValues ReadModuleValues(std::string_view text);

// The names of the values, for --help.
std::string ModuleValueNames();

// The record --module prints: the module's report (module_inputs.h).
OutputRecord ModuleRecord(pvmodule::ModuleModel model, const pvmodule::ModuleOutcome& outcome);

}  // namespace ivcurve::cli
