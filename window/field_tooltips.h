#pragma once

// The tooltips of the window's fields: each input field's meaning, unit and
// default from the catalogue, each result field's figure and how the sweep's
// samples give it.

#include <QString>
#include <array>

#include "run/simulation.h"

namespace ivcurve {

// Edit1 to Edit7, in the order a run reads them.
std::array<QString, InputFieldCount> InputFieldTooltips();

// Edit8 to Edit12, in the order a run writes them.
std::array<QString, ResultFieldCount> ResultFieldTooltips();

}  // namespace ivcurve
