#pragma once

// The picture of a fit, as ivcurve-cli --fit --plot draws it: the measured
// points (yellow rings) and the fitted cell's exact curve (a red line) over
// the measured points' own voltage and current range, the current on a linear
// or a logarithmic axis (|I|, for dark curves over decades), and below them a
// panel of the residuals, measured minus fitted current at each measured
// voltage (blue dots about a zero line). Unlike the window's chart, whose
// voltage axis stays at the sweep's range, every axis follows the data, so
// that a module's curve of 99 points shows all 99.

#include <string>
#include <vector>

#include "chart/axis_scale.h"
#include "core/sweep.h"
#include "io/plot_points.h"

namespace ivcurve {

struct FitPictureAxes {
  AxisRange Voltage;   // V
  AxisRange Current;   // A, or log10 of |I| in A with LogCurrent
  AxisRange Residual;  // A, always holding zero
};

// The axes of the picture over plots of plotWidthPx x currentHeightPx (the
// curve) and residualHeightPx (the residuals): the automatic ranges, with the
// markers' margin, of the measured voltages, of the measured and fitted
// currents within them, and of the residuals and zero.
FitPictureAxes FitPictureAxesOf(const FitPicture& picture, int plotWidthPx, int currentHeightPx,
                                int residualHeightPx);

// The picture at width x height pixels, encoded as PNG. Needs the application object.
std::string RenderFitPicturePng(const FitPicture& picture, int width, int height);

}  // namespace ivcurve
