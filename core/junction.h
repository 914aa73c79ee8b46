#pragma once

// The one equation of the cell: the current through the junction at junction
// voltage d, with its first two derivatives. Every exact solver, every figure
// and the fit's Jacobian take the cell's physics from JunctionAt; a further
// term of the equivalent circuit is one more block there (and one row in
// core/catalogue.h for its field).
//
// The general cell, a module of Ns equal cells in series, in the tool's
// forward sign (the current positive forward through the diodes):
//   h(d) = I0*(exp(d/Vt) - 1) - Iph + d*Gsh                 single diode
//        + I02*(exp(d/Vt2) - 1)                             second diode
//        + Iph*D2MuTau/(NsVbi - d)                          recombination
//        + Abr*d*Gsh*(1 - d/NsVbr)^(-Mbr)                   reverse breakdown
// and the terminal voltage V = d + Rs*h(d). A term whose factor is zero is
// skipped, so that a single-diode cell gives the very bits it always gave.
//
// The single diode is also written, on purpose, in two other places, which
// model nothing else. The window's sweep (ModelCurrentFrom in cell_model.cpp,
// its plain twin in search/plain_model.h) evaluates it operation for
// operation as it always has, from the trial current, so that the window's
// samples and figures stay bit for bit; its plain form is checked against the
// checked one by construction (plain_model.h). The single-diode fast path
// (exact_fast_current.cpp, the estimates of exact_curve.cpp) multiplies by
// 1/Vt and uses the inlined ExtendedExpm1 for speed, with an error bound
// argued operation by operation; its results are rounding-certain, hence
// those of the bracketed path built on JunctionAt, which the tests check
// sample by sample. Every other solver, and every cell with a further term,
// goes through JunctionAt.

#include <cmath>
#include <limits>

#include "core/cell_model.h"

namespace ivcurve::exact {

using Real = long double;

// Thermal voltage of Ns cells of ideality n at temperature T (K):
// n*Ns*k*T/q with the given constants. n*Ns is exact in extended precision (a
// whole Ns below 2^11 times a 53-bit n), so a module's thermal voltage is as
// exact as a cell's.
inline Real ThermalVoltage(double ideality, double Ns, double T, const PhysicalConstants& constants) {
  return static_cast<Real>(ideality) * Ns * constants.Boltzmann * T / constants.Charge;
}

// The cell in the quantities the equation uses: in extended precision for
// the results (Cell), in double for the estimates (EstimatedCell). The first
// five are the single-diode cell, so Cell{Iph, I0, Rs, Gsh, Vt} is that cell
// with every further term off.
template <typename Number>
struct CellOf {
  Number Iph;  // A, photocurrent
  Number I0;   // A, saturation current
  Number Rs;   // Ohm
  Number Gsh;  // S, shunt conductance 1/Rsh (0 for an infinite shunt)
  Number Vt;   // V, thermal voltage Ns*n*k*T/q
  Number I02 = 0;      // A, second diode's saturation current
  Number Vt2 = 0;      // V, its thermal voltage Ns*n2*k*T/q; needed only where I02 > 0
  Number D2MuTau = 0;  // V, recombination: the term Iph*D2MuTau/(NsVbi - d)
  Number NsVbi = std::numeric_limits<Number>::infinity();  // V, built-in voltage of the Ns cells
  Number Abr = 0;                                          // breakdown factor
  Number NsVbr = DefaultBreakdownVoltage;                  // V, breakdown voltage of the Ns cells (< 0)
  Number Mbr = DefaultBreakdownExponent;                   // breakdown exponent
};
using Cell = CellOf<Real>;

// The cell rounded to double, for estimates.
inline CellOf<double> EstimatedCell(const Cell& c) {
  const auto d = [](Real x) { return static_cast<double>(x); };
  return CellOf<double>{d(c.Iph), d(c.I0),      d(c.Rs),    d(c.Gsh), d(c.Vt),    d(c.I02),
                        d(c.Vt2), d(c.D2MuTau), d(c.NsVbi), d(c.Abr), d(c.NsVbr), d(c.Mbr)};
}

// Which terms beyond the single diode are on: the others are skipped.
template <typename Number>
bool SecondDiodeOn(const CellOf<Number>& c) {
  return c.I02 != 0;
}
template <typename Number>
bool RecombinationOn(const CellOf<Number>& c) {
  return c.D2MuTau != 0 && c.Iph != 0 && std::isfinite(c.NsVbi);
}
template <typename Number>
bool BreakdownOn(const CellOf<Number>& c) {
  return c.Abr != 0 && c.Gsh != 0;
}
inline bool IsSingleDiode(const Cell& c) { return !SecondDiodeOn(c) && !RecombinationOn(c) && !BreakdownOn(c); }

// The junction voltages at which the equation is defined: above NsVbr where
// the breakdown term is on (it falls to -infinity there), below NsVbi where
// the recombination term is (it rises to +infinity); open at both ends.
struct JunctionDomain {
  Real Low;
  Real High;
};

inline JunctionDomain DomainOf(const Cell& c) {
  constexpr Real Infinity = std::numeric_limits<Real>::infinity();
  return JunctionDomain{BreakdownOn(c) ? c.NsVbr : -Infinity, RecombinationOn(c) ? c.NsVbi : Infinity};
}

// What flows through the junction at junction voltage d: the current h(d)
// (the cell current, forward positive), its conductance g = dh/dd and
// g' = dg/dd.
template <typename Number>
struct JunctionOf {
  Number Current;
  Number Conductance;
  Number ConductanceSlope;
};
using Junction = JunctionOf<Real>;

// h, h' and h'' at d in the arithmetic of Number (Real for the results, double
// for estimates), with e^x - 1 from std::expm1. d must lie in DomainOf(c).
template <typename Number>
JunctionOf<Number> JunctionAt(const CellOf<Number>& c, Number d) {
  const Number Iph = c.Iph;
  const Number Gsh = c.Gsh;
  JunctionOf<Number> j{d * Gsh - Iph, Gsh, 0};
  if (c.I0 != 0) {
    const Number I0 = c.I0;
    const Number Vt = c.Vt;
    const Number grown = std::expm1(d / Vt);
    const Number diodeConductance = I0 * (grown + 1) / Vt;
    j = JunctionOf<Number>{I0 * grown - Iph + d * Gsh, diodeConductance + Gsh, diodeConductance / Vt};
  }
  if (SecondDiodeOn(c)) {
    const Number I02 = c.I02;
    const Number Vt2 = c.Vt2;
    const Number grown = std::expm1(d / Vt2);
    const Number conductance = I02 * (grown + 1) / Vt2;
    j.Current += I02 * grown;
    j.Conductance += conductance;
    j.ConductanceSlope += conductance / Vt2;
  }
  if (RecombinationOn(c)) {
    const Number gap = c.NsVbi - d;
    const Number recombination = Iph * c.D2MuTau / gap;
    j.Current += recombination;
    j.Conductance += recombination / gap;
    j.ConductanceSlope += 2 * recombination / (gap * gap);
  }
  if (BreakdownOn(c)) {
    // With w = 1 - d/NsVbr and P = w^-m: B = a*d*P,
    // B' = a*P*(w + m*d/NsVbr)/w, B'' = a*P*((m + 1)*(w + m*d/NsVbr) + (m - 1)*w)/(w^2*NsVbr).
    const Number Vbr = c.NsVbr;
    const Number m = c.Mbr;
    const Number a = c.Abr * Gsh;
    // w^-m as exp(-m*log1p(-d/NsVbr)): a fifth of powl's cost, within a few
    // units of extended precision of it times m*|log w|.
    const Number w = 1 - d / Vbr;
    const Number power = std::exp(-m * std::log1p(-d / Vbr));
    const Number rise = w + m * d / Vbr;
    j.Current += a * d * power;
    j.Conductance += a * power * rise / w;
    j.ConductanceSlope += a * power * ((m + 1) * rise + (m - 1) * w) / (w * w * Vbr);
  }
  return j;
}

}  // namespace ivcurve::exact
