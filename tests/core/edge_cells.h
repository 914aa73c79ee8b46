#pragma once

// Cells at the edges of the exact solver's domain, shared by the tests of
// its fast paths.

#include <limits>

#include "core/cell_model.h"

namespace ivcurve {

inline constexpr double NoShunt = std::numeric_limits<double>::infinity();  // Ohm

// Cells at the edges of the domain, where the fast path hands over to the
// bracketed one or its start is far from the root.
inline constexpr CellParameters EdgeCells[] = {
    {0.5, 10e-3, 10, 50e3, 1.5, 300, 10e-13},     // the default cell
    {0.5, 10e-3, 0, 50e3, 1.5, 300, 10e-13},      // no series resistance
    {0.5, 10e-3, 10, 50e3, 1.5, 300, 0},          // no diode
    {0.5, 10e-3, 1e15, 50e3, 1.5, 300, 10e-13},   // series resistance swamping the diode
    {0.5, 10e-3, 10, 50e3, 1e-100, 300, 10e-13},  // a diode that switches at no voltage
    {0.5, 10e-3, 1000, 50e3, 1e-3, 300, 10e-13},  // steep diode held by the resistor
    {0.5, 1e-12, 10, NoShunt, 1.5, 300, 1e-20},   // no shunt, almost dark
    {100, 1, 1e-3, 1e12, 3, 400, 1e-6},           // large, leaky, hot
    {0.5, 10e-3, 1, 1, 2, 200, 1e-6},             // shunt of one ohm
    {0.5, 10e-3, 10, 1e9, 1.5, 300, 1e-13},       // a shunt that carries nearly nothing
    {0.5, 10e-3, 10, 50e3, 0.05, 300, 1e-320},    // saturation current below the normal doubles
};

}  // namespace ivcurve
