#pragma once

// The general cell's functions of the junction voltage that both its
// bracketed solver (exact_general.cpp) and its fast path
// (exact_general_fast.cpp) search: each in the arithmetic of its argument,
// double for estimates, extended for results.

#include <optional>
#include <type_traits>

#include "core/exact_root.h"

namespace ivcurve::exact {

inline bool Inside(const JunctionDomain& domain, Real d) { return d > domain.Low && d < domain.High; }

// The cell in both arithmetics: the estimates' steps read doubles directly.
struct CellPair {
  const Cell& Extended;
  CellOf<double> Estimate;
  explicit CellPair(const Cell& c) : Extended(c), Estimate(EstimatedCell(c)) {}
  template <typename Number>
  const CellOf<Number>& In() const {
    if constexpr (std::is_same_v<Number, double>) {
      return Estimate;
    } else {
      return Extended;
    }
  }
};

// The rising root of the function that sample(d) gives in the arithmetic of
// d's type: estimated in double, where each step costs a fraction of an
// extended one, then finished by Newton steps in extended precision; where
// they do not settle, RisingRoot in extended precision from start.
template <typename SampleAt>
inline std::optional<Real> RisingRootFrom(const SampleAt& sample, const JunctionDomain& domain, Real start, Real scale) {
  const auto extended = [&](Real d) { return sample(d); };
  const auto estimate = [&](double d) { return sample(d); };
  const std::optional<double> rough =
      RisingRoot(estimate, static_cast<double>(domain.Low), static_cast<double>(domain.High),
                 static_cast<double>(start), static_cast<double>(scale));
  if (rough) {
    if (const std::optional<Real> root = FinishedRoot(extended, *rough, domain.Low, domain.High)) return root;
  }
  return RisingRoot(extended, domain.Low, domain.High, start, scale);
}

// What rises with d toward a target: the junction's current h(d) (a current
// asked for) or the terminal voltage d + Rs*h(d) (a voltage asked for).
enum class Along { Current, Voltage };

// The excess over the target, with its slope.
struct Excess {
  const CellPair& Cells;
  Along Quantity;
  Real Target;
  template <typename Number>
  SampleOf<Number> operator()(Number d) const {
    const CellOf<Number>& c = Cells.In<Number>();
    const JunctionOf<Number> j = JunctionAt(c, d);
    const Number target = static_cast<Number>(Target);
    if (Quantity == Along::Current) return SampleOf<Number>{j.Current - target, j.Conductance};
    return SampleOf<Number>{d + c.Rs * j.Current - target, 1 + c.Rs * j.Conductance};
  }
};

// The power -V*h along d: its slope is -Q with Q = h*(1 + Rs*h') + h'*V,
// Q' = 2*h'*(1 + Rs*h') + h''*(V + Rs*h), negative at short circuit
// (h < 0, V = 0) and positive at open circuit (h = 0, h'*Voc > 0).
struct PowerSlope {
  const CellPair& Cells;
  template <typename Number>
  SampleOf<Number> operator()(Number d) const {
    const CellOf<Number>& c = Cells.In<Number>();
    return At(c, d, JunctionAt(c, d));
  }
  // The same from the junction j at d, already evaluated.
  template <typename Number>
  static SampleOf<Number> At(const CellOf<Number>& c, Number d, const JunctionOf<Number>& j) {
    const Number V = d + c.Rs * j.Current;
    const Number spread = 1 + c.Rs * j.Conductance;
    return SampleOf<Number>{j.Current * spread + j.Conductance * V,
                            2 * j.Conductance * spread + j.ConductanceSlope * (V + c.Rs * j.Current)};
  }
};

// Where the search for the junction voltage at terminal voltage V starts:
// start when it lies in the domain (a neighbour on the curve), else where the
// cell would carry -Iph, the root wherever the photocurrent dominates.
inline Real PointStart(const Cell& c, const JunctionDomain& domain, Real V, std::optional<Real> start) {
  const Real photoJunction = V + c.Rs * c.Iph;
  return start && Inside(domain, *start) ? *start
         : Inside(domain, photoJunction) ? photoJunction
         : Inside(domain, V)             ? V
                                         : 0;
}

// Where the search for open circuit starts: at the lowest voltage at which a
// diode or the shunt alone would carry the photocurrent. Every other term
// adds current there, so the root lies below, near it while that path
// dominates at open circuit.
inline Real OpenCircuitStart(const Cell& c, const JunctionDomain& domain) {
  Real alone = c.Gsh > 0 ? c.Iph / c.Gsh : std::numeric_limits<Real>::infinity();
  if (c.I0 > 0) alone = std::min(alone, c.Vt * std::log1p(c.Iph / c.I0));
  if (SecondDiodeOn(c)) alone = std::min(alone, c.Vt2 * std::log1p(c.Iph / c.I02));
  return Inside(domain, alone) ? alone : 0;
}

}  // namespace ivcurve::exact
