#pragma once

// The model's exponent and its steps after the exponential, as the scan
// evaluates them thousands of times a sweep: in plain extended arithmetic,
// falling back to the checked functions of cell_model.h only where the plain
// result is not a finite double.
//
// Why the results are those of the checked functions, bit for bit, faults
// included. Each checked operation returns the plain operation's value or
// raises; so where none raises, the plain result is the checked one. One
// raises only where its result is a NaN, or infinite from finite operands
// (an overflow, a division of a finite value by zero), or where a finite
// extended value overflows its store to double. Once a NaN or an infinity
// appears, the rest keeps the result infinite or NaN: it goes on only through
// +, -, * and division by a parameter (q, k, T, n * Ns, Rsh; n * Ns is a plain
// product of two doubles, far inside the extended range), and an infinite
// dividend or operand gives an infinite or NaN result under each of them. So a
// plain result that is a finite double comes from a computation where no
// checked operation raises; any other result is recomputed by the checked
// function, which gives the same value or raises what it raises. The
// expressions below are those of cell_model.cpp, operation for operation, in
// the same x87 format (no contraction: -ffp-contract=off).

#include <cmath>

#include "core/cell_model.h"

namespace ivcurve {

// JunctionExponent(params, V, I).
inline double PlainJunctionExponent(const CellParameters& params, double V, double I) {
  const long double junction = static_cast<long double>(V) - static_cast<long double>(I) * params.Rs;
  const long double cellIdealities = static_cast<long double>(params.n) * params.Ns;
  const double x =
      static_cast<double>(junction * ElementaryCharge / cellIdealities / BoltzmannConstant / params.T);
  return std::isfinite(x) ? x : JunctionExponent(params, V, I);
}

// ModelCurrentFrom(params, V, I, exponential).
inline double PlainModelCurrentFrom(const CellParameters& params, double V, double I, long double exponential) {
  const long double diode = (exponential - 1) * (static_cast<long double>(params.Jo) * params.S);
  const long double photo = -static_cast<long double>(params.Jph) * params.S;
  const long double junction = static_cast<long double>(V) - static_cast<long double>(I) * params.Rs;
  const double model = static_cast<double>(diode + photo + junction / params.Rsh);
  return std::isfinite(model) ? model : ModelCurrentFrom(params, V, I, exponential);
}

}  // namespace ivcurve
