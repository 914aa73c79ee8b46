/*
 * Turns a module's named values into a cell at a given irradiance and temperature, and that cell
 * into a list of named figures. Checked settles the values against ModuleValueRows before anything
 * is computed. The Pvsyst model then goes straight to its cell, while the others pass through a De
 * Soto reference, fitted from a datasheet or read from the values. ModuleReport needs the model
 * that ModuleCellOf was given, as it decides from it whether to read the reference.
 */
#include "module/module_inputs.h"

#include <cmath>
#include <string>

#include "core/exact_curve.h"

namespace ivcurve::pvmodule {
namespace {

std::string_view NameOf(ModuleModel model) {
  for (const ModuleModelRow& row : ModuleModelRows) {
    if (row.Model == model) return row.Name;
  }
  return {};
}

// The values by name, checked against the model: each given one taken, each
// needed one given, the defaults filled in.
class Checked {
 public:
  // Two passes, so that a value foreign to the model is reported before a missing one when a call
  // has both.
  Checked(ModuleModel model, const ModuleValues& values) {
    const std::string modelName = "the " + std::string(NameOf(model)) + " model";
    for (std::size_t row = 0; row < ModuleValueCount; ++row) {
      const ModuleValueRow& r = ModuleValueRows[row];
      if (values[row] && (r.Models & Takes(model)) == 0) {
        throw EModuleValues(std::string(r.Name) + " is not a value of " + modelName);
      }
    }
    for (std::size_t row = 0; row < ModuleValueCount; ++row) {
      const ModuleValueRow& r = ModuleValueRows[row];
      // A NaN default marks a value that must be given.
      if ((r.Models & Takes(model)) != 0 && !values[row] && std::isnan(r.Default)) {
        throw EModuleValues(modelName + " needs " + std::string(r.Name) + " (" + std::string(r.Meaning) +
                            (r.Unit.empty() ? "" : ", " + std::string(r.Unit)) + ")");
      }
      // Rows the model does not take are filled as well, with their default, which may be NaN.
      values_[row] = values[row].value_or(r.Default);
    }
  }
  // The name must be in ModuleValueRows, as the index found is dereferenced without a test.
  double operator()(std::string_view name) const { return values_[*FindModuleValue(name)]; }

 private:
  std::array<double, ModuleValueCount> values_{};
};

// Filled by position in the order of Datasheet's members; as all are doubles, a swapped pair would
// still compile.
Datasheet SheetOf(const Checked& v) {
  return Datasheet{v("v_mp"),  v("i_mp"),     v("v_oc"),  v("i_sc"),  v("alpha_sc"),  v("beta_voc"),
                   v("cells_in_series"), v("gamma_pmp"), v("EgRef"), v("dEgdT"), v("temp_ref"), v("irrad_ref")};
}

}  // namespace

std::optional<ModuleModel> FindModuleModel(std::string_view name) {
  for (const ModuleModelRow& row : ModuleModelRows) {
    if (row.Name == name) return row.Model;
  }
  return std::nullopt;
}

// The index counts rows of ModuleValueRows and serves for ModuleValues too, which is kept in the
// same order.
std::optional<std::size_t> FindModuleValue(std::string_view name) {
  for (std::size_t row = 0; row < ModuleValueCount; ++row) {
    if (ModuleValueRows[row].Name == name) return row;
  }
  return std::nullopt;
}

ModuleOutcome ModuleCellOf(ModuleModel model, const ModuleValues& values, double irradiance, double temperature) {
  const Checked v(model, values);
  if (model == ModuleModel::Pvsyst) {
    const PvsystReference r{v("alpha_sc"), v("gamma_ref"), v("mu_gamma"), v("I_L_ref"),  v("I_o_ref"),
                            v("R_sh_ref"), v("R_sh_0"),    v("R_s"),      v("cells_in_series"), v("R_sh_exp"),
                            v("EgRef"),    v("irrad_ref"), v("temp_ref")};
    // No De Soto reference exists for this model, so Reference stays empty.
    return ModuleOutcome{std::nullopt, PvsystCell(r, irradiance, temperature)};
  }
  DeSotoReference r;
  if (model == ModuleModel::Datasheet) {
    r = FitDeSoto(SheetOf(v));
  } else if (model == ModuleModel::DatasheetCec) {
    r = FitCec(SheetOf(v));
  } else {
    // Adjust is looked up for Cec alone; the 0 otherwise is what FitDeSoto reports as well.
    r = DeSotoReference{v("alpha_sc"), v("a_ref"), v("I_L_ref"), v("I_o_ref"), v("R_sh_ref"), v("R_s"),
                        model == ModuleModel::Cec ? v("Adjust") : 0, v("EgRef"), v("dEgdT"), v("irrad_ref"),
                        v("temp_ref")};
  }
  return ModuleOutcome{r, DeSotoCell(r, irradiance, temperature)};
}

NamedValues ModuleReport(ModuleModel model, const ModuleOutcome& outcome) {
  NamedValues report;
  if (model == ModuleModel::Datasheet || model == ModuleModel::DatasheetCec) {
    // Dereferenced without a test, as ModuleCellOf sets Reference for both datasheet models.
    const DeSotoReference& r = *outcome.Reference;
    report.insert(report.end(), {{"I_L_ref", r.ILRef}, {"I_o_ref", r.IoRef}, {"R_s", r.Rs}, {"R_sh_ref", r.RshRef},
                                 {"a_ref", r.ARef}});
    if (model == ModuleModel::DatasheetCec) report.push_back({"Adjust", r.Adjust});
  }
  const ModuleCell& c = outcome.Cell;
  report.insert(report.end(), {{"photocurrent", c.Photocurrent},
                               {"saturation_current", c.SaturationCurrent},
                               {"resistance_series", c.SeriesResistance},
                               {"resistance_shunt", c.ShuntResistance},
                               {"nNsVth", c.NNsVth}});
  // Solved from the cell itself, so i_sc to p_mp belong to the irradiance and temperature asked
  // for, not to the datasheet's reference conditions.
  const ExactFigures f = ComputeExactFigures(ExactCellOf(c));
  report.insert(report.end(), {{"i_sc", f.Isc}, {"v_oc", f.Voc}, {"i_mp", f.Imp}, {"v_mp", f.Vmp}, {"p_mp", f.Pmax},
                               {"i_x", f.Ix}, {"i_xx", f.Ixx}});
  return report;
}

}  // namespace ivcurve::pvmodule
