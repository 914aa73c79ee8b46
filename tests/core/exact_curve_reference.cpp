/*
 * Checks the cell, then that V is finite, before the bracketed search runs, and narrows just the
 * final current to double.
 */
#include "exact_curve_reference.h"

#include <cmath>

#include "core/exact_root.h"

namespace ivcurve::bracketed {

double ExactCurrent(const CellParameters& params, double V) {
  const exact::Cell cell = exact::ValidatedCell(params);
  exact::Require(std::isfinite(V), "V", V);
  return exact::Narrowed(exact::BracketedCurrent(cell, V));
}

}  // namespace ivcurve::bracketed
