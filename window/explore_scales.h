#pragma once

// The scales of the Explore window's sliders, one per input field: a range
// of values walked in SliderSteps even steps, on a logarithmic scale for Rs,
// Rsh and Jo, whose useful values span decades. Plain arithmetic, so that
// the mapping is tested apart from the widgets.
//   Rs (0.01 .. 1000 Ohm, log): position 0 -> 0.01, 500 -> 3.16228, 1000 -> 1000

#include <array>

#include "run/simulation.h"

namespace ivcurve {

// The sliders' positions run from 0 to this.
constexpr int SliderSteps = 1000;

struct SliderScale {
  double Low;
  double High;
  bool Logarithmic;
};

// S, Jph, Rs, Rsh, n, T and Jo, in the order of the input fields.
constexpr std::array<SliderScale, InputFieldCount> ExploreScales = {{
    {0.05, 5, false},      // cm^2
    {0, 0.05, false},      // A/cm^2, from a dark cell to five suns
    {0.01, 1000, true},    // Ohm
    {10, 1e8, true},       // Ohm
    {0.5, 3, false},       //
    {200, 400, false},     // K
    {1e-20, 1e-5, true},   // A/cm^2
}};

// The value at a position, positions outside 0 .. SliderSteps taken at the ends.
double SliderValue(const SliderScale& scale, int position);

// The position nearest to the value, a value outside the scale (or none, NaN)
// at the nearer end.
int SliderPosition(const SliderScale& scale, double value);

}  // namespace ivcurve
