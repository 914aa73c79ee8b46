#pragma once

// A module as the tool's front ends take it: one of five roads (the reference
// parameters of the De Soto, CEC or PVsyst model, or a datasheet fitted to De
// Soto's or CEC's), its values named as pvlib names them, and the cell they
// make at an effective irradiance and a cell temperature. The rows below are
// the one list of those values: the CLI's --module-values, its --help and
// Python's module_cell loop over them.

#include <array>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "module/datasheet_fit.h"
#include "module/reference_conditions.h"

namespace ivcurve::pvmodule {

enum class ModuleModel { DeSoto, Cec, Pvsyst, Datasheet, DatasheetCec };

struct ModuleModelRow {
  ModuleModel Model;
  std::string_view Name;  // as the front ends spell it
  std::string_view Meaning;
};

constexpr std::array<ModuleModelRow, 5> ModuleModelRows = {{
    {ModuleModel::DeSoto, "desoto", "De Soto's reference parameters"},
    {ModuleModel::Cec, "cec", "the CEC model's reference parameters (De Soto's with Adjust)"},
    {ModuleModel::Pvsyst, "pvsyst", "the PVsyst model's reference parameters"},
    {ModuleModel::Datasheet, "datasheet", "a datasheet, fitted to De Soto's model"},
    {ModuleModel::DatasheetCec, "datasheet-cec", "a datasheet with gamma_pmp, fitted to the CEC model"},
}};

std::optional<ModuleModel> FindModuleModel(std::string_view name);

// Which models take a value: a bit per ModuleModel.
constexpr unsigned Takes(ModuleModel m) { return 1u << static_cast<unsigned>(m); }
constexpr unsigned DeSotoLike = Takes(ModuleModel::DeSoto) | Takes(ModuleModel::Cec);
constexpr unsigned Datasheets = Takes(ModuleModel::Datasheet) | Takes(ModuleModel::DatasheetCec);
constexpr unsigned Referenced = DeSotoLike | Takes(ModuleModel::Pvsyst);
constexpr unsigned Band = Referenced | Datasheets;
constexpr double Required = std::numeric_limits<double>::quiet_NaN();

struct ModuleValueRow {
  std::string_view Name;
  std::string_view Unit;
  double Default;  // Required: no default
  unsigned Models;
  std::string_view Meaning;
};

constexpr std::array<ModuleValueRow, 22> ModuleValueRows = {{
    {"I_L_ref", "A", Required, Referenced, "photocurrent at the reference"},
    {"I_o_ref", "A", Required, Referenced, "saturation current at the reference"},
    {"R_s", "Ohm", Required, Referenced, "series resistance"},
    {"R_sh_ref", "Ohm", Required, Referenced, "shunt resistance at the reference"},
    {"a_ref", "V", Required, DeSotoLike, "modified ideality factor n*Ns*k*T/q at the reference"},
    {"alpha_sc", "A/K", Required, Band, "temperature coefficient of the short-circuit current"},
    {"Adjust", "%", Required, Takes(ModuleModel::Cec), "the CEC model's adjustment of alpha_sc"},
    {"gamma_ref", "", Required, Takes(ModuleModel::Pvsyst), "diode ideality factor at the reference"},
    {"mu_gamma", "1/K", Required, Takes(ModuleModel::Pvsyst), "temperature coefficient of gamma"},
    {"R_sh_0", "Ohm", Required, Takes(ModuleModel::Pvsyst), "shunt resistance in the dark"},
    {"R_sh_exp", "", PvsystShuntExponent, Takes(ModuleModel::Pvsyst), "exponent of the shunt's irradiance dependence"},
    {"cells_in_series", "", Required, Takes(ModuleModel::Pvsyst) | Datasheets, "cells in series"},
    {"v_mp", "V", Required, Datasheets, "voltage at the maximum-power point"},
    {"i_mp", "A", Required, Datasheets, "current at the maximum-power point"},
    {"v_oc", "V", Required, Datasheets, "open-circuit voltage"},
    {"i_sc", "A", Required, Datasheets, "short-circuit current"},
    {"beta_voc", "V/K", Required, Datasheets, "temperature coefficient of the open-circuit voltage"},
    {"gamma_pmp", "%/K", Required, Takes(ModuleModel::DatasheetCec), "temperature coefficient of the maximum power"},
    {"EgRef", "eV", SiliconBandGap, Band, "band gap at the reference temperature"},
    {"dEgdT", "1/K", SiliconBandGapSlope, DeSotoLike | Datasheets, "relative change of the band gap per kelvin"},
    {"irrad_ref", "W/m2", ReferenceIrradiance, Band, "reference irradiance"},
    {"temp_ref", "degC", ReferenceTemperature, Band, "reference cell temperature"},
}};

constexpr std::size_t ModuleValueCount = ModuleValueRows.size();

// The row of a value's name, or none.
std::optional<std::size_t> FindModuleValue(std::string_view name);

// The values of one module by row, each given or none.
using ModuleValues = std::array<std::optional<double>, ModuleValueCount>;

// What a module makes: the reference parameters (fitted from a datasheet, or
// as given; Adjust 0 but for CEC, PVsyst's left at their defaults), and the
// cell at the effective irradiance (W/m^2) and cell temperature (degC).
struct ModuleOutcome {
  std::optional<DeSotoReference> Reference;  // none for PVsyst
  ModuleCell Cell;
};

// A value the model does not take, or one it needs and is not given; the
// message names it and the model.
class EModuleValues : public Exception {
 public:
  using Exception::Exception;
};

// Raises EModuleValues as above, and the errors of the model
// (EInvalidParameter, EDatasheetError).
ModuleOutcome ModuleCellOf(ModuleModel model, const ModuleValues& values, double effectiveIrradiance,
                           double cellTemperature);

// What the front ends report of a module, in this order and by pvlib's names:
// the reference parameters fitted from a datasheet (I_L_ref, I_o_ref, R_s,
// R_sh_ref, a_ref, and Adjust of the CEC fit), the cell (photocurrent,
// saturation_current, resistance_series, resistance_shunt, nNsVth) and its
// exact figures (i_sc, v_oc, i_mp, v_mp, p_mp, i_x, i_xx: generated currents,
// positive).
using NamedValues = std::vector<std::pair<std::string_view, double>>;
NamedValues ModuleReport(ModuleModel model, const ModuleOutcome& outcome);

}  // namespace ivcurve::pvmodule

