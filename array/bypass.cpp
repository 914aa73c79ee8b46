/*
 * Checks only the values that the chosen bypass model uses, one after another, so that the first
 * one outside its domain is the one the error names.
 */
#include "array/bypass.h"

#include <cmath>

#include "core/exact_root.h"

namespace ivcurve::array {

void CheckBypass(const Bypass& bypass) {
  if (bypass.Kind == Bypass::Model::Clamp) {
    exact::Require(std::isfinite(bypass.ClampVoltage) && bypass.ClampVoltage <= 0, "bypass", bypass.ClampVoltage);
    return;
  }
  const BypassDiode& d = bypass.Diode;
  exact::Require(std::isfinite(d.I0) && d.I0 > 0, "bypass I0", d.I0);
  exact::Require(std::isfinite(d.n) && d.n > 0, "bypass n", d.n);
  exact::Require(std::isfinite(d.T) && d.T > 0, "bypass T", d.T);
}

}  // namespace ivcurve::array
