#pragma once

// The colours that tell runs apart: red, the series' own colour, first, then
// colours that readers with any of the common colour-vision deficiencies still
// tell from red and from each other (after Okabe and Ito), all clear of the
// back wall's dark teal.

#include "chart/point_series.h"

namespace ivcurve {

// The colour of run number (1 for the first), the palette repeating after its
// last colour.
TColor RunColour(int number);

// The colour halfway to white: the power curve beside its run's points.
TColor LighterShade(TColor colour);

}  // namespace ivcurve
