#include "cli/module_command.h"

#include <cstdlib>
#include <string>

#include "cli/command_line.h"
#include "io/decimal_number.h"

namespace ivcurve::cli {

pvmodule::ModuleValues ReadModuleValues(std::string_view text) {
  pvmodule::ModuleValues values;
  const std::string mistake = "--module-values takes NAME=NUMBER pairs separated by commas (" + ModuleValueNames() +
                              "), not ";
  for (std::string_view rest = text;;) {
    const std::string_view pair = rest.substr(0, rest.find(','));
    const std::size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    const std::string number(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
    const std::optional<std::size_t> row = pvmodule::FindModuleValue(name);
    const std::optional<double> parsed = ReadDecimalNumber(number);
    if (!row || !parsed) throw UsageError(mistake + Quoted(pair));
    if (values[*row]) throw UsageError("--module-values gives " + std::string(name) + " twice");
    values[*row] = *parsed;
    if (pair.size() == rest.size()) return values;
    rest.remove_prefix(pair.size() + 1);
  }
}

std::string ModuleValueNames() {
  std::string names;
  for (const pvmodule::ModuleValueRow& row : pvmodule::ModuleValueRows) {
    names += (names.empty() ? "" : ", ") + std::string(row.Name);
  }
  return names;
}

OutputRecord ModuleRecord(pvmodule::ModuleModel model, const pvmodule::ModuleOutcome& outcome) {
  OutputRecord record;
  for (const auto& [name, value] : pvmodule::ModuleReport(model, outcome)) record.push_back({name, value});
  return record;
}

}  // namespace ivcurve::cli
