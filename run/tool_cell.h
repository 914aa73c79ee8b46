#pragma once

// The cell and run settings as the command line, batches and Python take them,
// beyond the window's seven fields: "inf" for an ideal shunt, the cells in
// series of a module, the voltage range of the sweep and the incident light.

#include <optional>
#include <string>
#include <string_view>

#include "core/cell_model.h"
#include "core/figures_of_merit.h"
#include "core/sweep.h"
#include "run/simulation.h"

namespace ivcurve {

// The name of the cells in series, as an option (--Ns) and a batch column.
constexpr std::string_view CellsInSeriesName = "Ns";
// The text of an infinite shunt resistance.
constexpr std::string_view InfiniteText = "inf";

// The settings of a run that the window does not take.
struct ToolSettings {
  std::string CellsInSeries = "1";        // Ns, a whole number of cells
  VoltageRange Range;                     // of the sweep, and of the exact curve's samples
  double Irradiance = DefaultIrradiance;  // W/m^2, for the efficiency
};

// A field's text as the command line, batches and Python read it: as the
// window reads its field, except that Rsh may be "inf" (no shunt).
double ParseToolFieldNumber(std::string_view name, std::string_view text, char separator);

// The seven texts and the cells in series, each read by ParseToolFieldNumber;
// Ns must be a whole number from 1 to 2048, else EInvalidParameter names it.
CellParameters ParseToolCellParameters(const InputTexts& texts, const std::string& cellsInSeries, char separator);


}  // namespace ivcurve
