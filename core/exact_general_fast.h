#pragma once

// The fast path of the general cell's exact results (core/junction.h: two
// diodes, recombination, reverse breakdown): each root estimated in double
// through JunctionAt<double>, then finished by one Newton step in extended
// precision, taken only where a bound on its own error from the junction's
// conductance and curvature is below a unit roundoff of the root, as the
// bracketed root is; elsewhere the bracketed solver (exact_general.h) runs.
// The step's error bound, with a bound on the evaluation's rounding noise,
// also says where every real within reach of both results rounds to one
// double: there the result is the bracketed solver's bit for bit. A current
// is given only there (the bracketed current decides elsewhere), so currents
// are always the bracketed ones; a figure elsewhere may round a unit apart
// from the bracketed one, both as near the exact figure as an extended
// evaluation can tell. About a quarter of the bracketed path's extended
// evaluations: one per root, the conductances at open and short circuit and
// the current at the maximum power point taken by Taylor's theorem from
// the evaluations beside them.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/exact_curve.h"
#include "core/junction.h"

namespace ivcurve::exact {

// Which path decided a result.
enum class DecidedBy { NewtonStep, Bracket };

struct RoundedCurrent {
  double Current;
  DecidedBy By;
};

// The current at terminal voltage V rounded to double: the rounding of
// GeneralCurrent(c, V), from the fast path where its bound settles it.
// Errors as GeneralCurrent.
RoundedCurrent RoundedGeneralCurrent(const Cell& c, Real V);

// RoundedGeneralCurrent at each voltage in turn, handed to sink as (V, I)
// before the next is computed, each estimate started from the junction
// voltage extrapolated through the two points before it (the result does
// not depend on the start). Raises EInvalidParameter at the first voltage
// that is not finite.
void TraceGeneralCurrents(const Cell& c, const std::vector<double>& voltages,
                          const std::function<void(double V, double I)>& sink);

// The figures in ExactFigures' order, for Settled.
constexpr std::size_t FigureCount = 11;

// The figures, and for each whether its bound settles its rounding: then it
// is the bracketed solver's figure bit for bit. Elsewhere both lie within
// their bounds of the exact value, each as near as an extended evaluation
// can tell, and may round apart by a unit in the last place.
struct GeneralFiguresSolution {
  ExactFigures Figures;
  bool Settled[FigureCount];
};

// The figures of a lit general cell (Iph > 0) from the fast path, or none
// where a Newton step does not finish within a unit roundoff or the cell
// lies beyond the fast path's assumptions: the caller then runs
// BracketedGeneralFigures.
std::optional<GeneralFiguresSolution> FastGeneralFigures(const Cell& c, Real area, double irradiance);

}  // namespace ivcurve::exact
