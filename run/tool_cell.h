#pragma once

// The cell and run settings as the command line, batches and Python take them,
// beyond the window's seven fields: "inf" for an ideal shunt, the cells in
// series of a module, the voltage range of the sweep and the incident light.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/catalogue.h"
#include "core/cell_model.h"
#include "core/figures_of_merit.h"
#include "core/sweep.h"
#include "run/simulation.h"

namespace ivcurve {

// The text of an infinite value, where a field's row allows one.
constexpr std::string_view InfiniteText = "inf";

// The texts of the fields beyond the window's seven (Ns and the exact
// solver's further terms), in the order of CellFieldRows; a field not given
// keeps CellParameters' default.
constexpr int ToolFieldCount = CellFieldCount - WindowFieldCount;
using ToolFieldTexts = std::array<std::optional<std::string>, ToolFieldCount>;

// The settings of a run that the window does not take.
struct ToolSettings {
  ToolFieldTexts Fields;
  PhysicalConstants Constants = ToolConstants;  // of the thermal voltages
  VoltageRange Range;                     // of the sweep, and of the exact curve's samples
  double Irradiance = DefaultIrradiance;  // W/m^2, for the efficiency
};

// A field's text as the command line, batches and Python read it: as the
// window reads its field, except that "inf" is +infinity where the field's
// row allows it (Rsh: no shunt; Vbi).
double ParseToolFieldNumber(std::string_view name, std::string_view text, char separator);

// The seven texts and the further fields' texts, each read by
// ParseToolFieldNumber; Ns must be a whole number from 1 to 2048, else
// EInvalidParameter names it.
CellParameters ParseToolCellParameters(const InputTexts& texts, const ToolFieldTexts& fields, char separator);


}  // namespace ivcurve
