#pragma once

// Starts for the fallback: a search over the whole plausible range of the two
// unknowns that enter the equation nonlinearly.
//
// For fixed n and Rs, the implicit equation at the measured points,
//   I_i = I0*(exp((V_i - I_i*Rs)/Vt) - 1) - Iph + (V_i - I_i*Rs)*Gsh,
// is linear in I0, Iph and Gsh, so linear least squares finds the best of
// them at once. A grid over n and Rs thus maps the whole landscape for the
// price of a few thousand exponentials; its lowest points start the local
// search wherever the curve's own features misled it.

#include <vector>

#include "fit/levenberg_marquardt.h"
#include "core/sweep.h"

namespace ivcurve {

// The best `count` grid points at temperature T, best first, with Rs searched
// from 0 up to seriesCeiling (Ohm). Fewer when fewer grid points give a
// positive I0.
std::vector<FitVector> GlobalStarts(const std::vector<SweepSample>& points, double T, double seriesCeiling,
                                    std::size_t count);

// The same for a cell of two diodes: a grid over n (1 to 2), n2 and Rs, the
// linear part being I0, I02, Iph and Gsh, each point's equation times its
// scale (the fit's weights); only grid points where both diodes come out
// positive count.
std::vector<FitVector> TwoDiodeStarts(const std::vector<SweepSample>& points, const std::vector<double>& scale,
                                      double T, double seriesCeiling, std::size_t count);

}  // namespace ivcurve
