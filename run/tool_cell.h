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

// The seven texts read as ParseCellParameters reads them, except that Rsh may
// be "inf" (no shunt), and the cells in series: a whole number from 1 to
// 2048, else EInvalidParameter naming Ns.
CellParameters ParseToolCellParameters(const InputTexts& texts, const std::string& cellsInSeries, char separator);

// A number of an option: the whole text, in C notation with ".", finite; none
// otherwise.
std::optional<double> ReadOptionNumber(std::string_view text);

}  // namespace ivcurve
