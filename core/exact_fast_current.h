#pragma once

// The fast path of the exact current: Newton steps in double from a good start
// (the explicit solution through Lambert's W, or a neighbour on the curve),
// or none from a start already close to the root (a curve extrapolated from
// its solved points), then one Newton step in extended precision whose error
// is bounded, then the rounding to double decided with that bound, so that the
// result does not depend on the start. Where the bound leaves the rounding
// open, a start-free estimate or the bracketed current decides.

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "core/exact_root.h"

namespace ivcurve::exact {

// The cell as the fast path uses it, worked out once per call: the extended
// numbers with the reciprocal of Vt, so that no step divides by it, the same
// in double for the cheap steps, and the part of the Lambert start that does
// not depend on the voltage, log(Rs*I0/((1 + Rs*Gsh)*Vt)). Its steps are
// those of the single diode: a cell with a further term on leaves every
// current to the bracketed path (exact_general.h).
struct FastCell {
  // The coefficients as the certified points (exact_points.h) take them: the
  // low parts that make the extended Iph, I0 and Gsh exactly their doubles
  // plus these, 1/Vt as a pair within 8 units of 2^-106 of it, and whether
  // the fast path serves the cell (1) or not (0).
  struct PairTerms {
    double IphLow, I0Low, GshLow, InverseVtHigh, InverseVtLow, Served;
  };
  Cell ExtendedCell;
  bool SingleDiode;
  Real InverseVt;
  double Iph, I0, Rs, Gsh, Vt, InverseVtDouble, LambertLogScale;
  PairTerms Pairs;
  explicit FastCell(const Cell& c)
      : ExtendedCell(c),
        SingleDiode(IsSingleDiode(c)),
        InverseVt(1 / c.Vt),
        Iph(static_cast<double>(c.Iph)),
        I0(static_cast<double>(c.I0)),
        Rs(static_cast<double>(c.Rs)),
        Gsh(static_cast<double>(c.Gsh)),
        Vt(static_cast<double>(c.Vt)),
        InverseVtDouble(static_cast<double>(InverseVt)),
        LambertLogScale(std::log(Rs * I0 / ((1 + Rs * Gsh) * Vt))),
        Pairs(PairTermsOf(*this)) {}

 private:
  static PairTerms PairTermsOf(const FastCell& f);
};

// The current near its root in extended precision, with a bound on its
// distance from the root of the computed residual's exact counterpart (the
// equation with the cell's extended-precision coefficients), and the curve's
// slope dI/dV and curvature d2I/dV2 there.
struct Estimate {
  Real Current;
  double Uncertainty;       // A
  double CurrentSlope;      // dI/dV, S
  double CurrentCurvature;  // d2I/dV2, S/V
};

// Where the steps start: a guess for the double Newton steps to improve.
struct Start {
  double Current;
};

// The fast estimate of the current at V from start (none: the Lambert start);
// none for the cells the bracketed path handles directly (no series
// resistance: the current is explicit; no diode, or one whose saturation
// current is below the normal doubles; a further term on) or where the steps do not settle.
std::optional<Estimate> FastEstimate(const FastCell& f, Real V, std::optional<Start> start);

// The current at V rounded to double, and the estimate it came from. Where V
// is a double and the certified point (exact_points.h) is certain, that point:
// the double nearest the root. Elsewhere, where the estimate from start is
// certain, its rounding, decided as the implementation explains beside
// CertainlyRounded; else the start-free estimate (from the Lambert start)
// decides: its certain rounding, else its plain rounding, and without it the
// bracketed current. Each of these depends on nothing but the cell and V, so
// a curve may solve its voltages in any way that ends in them and still give
// ExactCurrent's result bit for bit. Whether an estimate is certain rests on
// its uncertainty, which depends only on where the steps ended, within a few
// units of extended precision of the root whatever the start.
struct Solution {
  double Current;
  std::optional<Estimate> Estimated;
  bool Certain;  // the current is the certain rounding of the estimate
};

Solution SolvedCurrent(const FastCell& f, Real V, std::optional<Start> start);

// SolvedCurrent at each voltage in turn, handed to sink as (V, I) before the
// next is computed, the voltages certified many at a time. Raises
// EInvalidParameter at the first voltage that is not finite.
void TraceCurrents(const FastCell& f, const std::vector<double>& voltages,
                   const std::function<void(double V, double I)>& sink);

// The current at V in extended precision, as accurate as the rounding noise of
// the residual allows.
Real ExtendedCurrent(const Cell& c, Real V, const std::optional<Estimate>& e);

// JunctionAt with e^x - 1 from ExtendedExpm1 and the reciprocal of Vt, for
// junction voltages d >= 0 (elsewhere, or without a diode, JunctionAt
// itself): each term within a few units of extended precision of its value,
// as the library's expm1l gives it, at a fraction of the cost.
Junction FastJunctionAt(const FastCell& f, Real d);

// Newton steps in double from start, until the Taylor bound on the error left
// after a step, R''*step^2/(2|R'|), falls far below a double's resolution
// of the current. The residual is convex in I, so from a start below the root the
// steps climb to it without overshooting. Only a start for the extended steps:
// exp - 1 serves where expm1 would cost twice as much.
double DoubleNewton(const FastCell& c, double V, double start);

}  // namespace ivcurve::exact
