#include "core/figures_of_merit.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/checked_float.h"
#include "core/errors.h"

namespace ivcurve {
namespace {

constexpr double Undefined = std::numeric_limits<double>::quiet_NaN();

}  // namespace

FiguresOfMerit ComputeFiguresOfMerit(double S, const SweepResult& sweep, double irradiance,
                                     MissingOpenCircuit missing) {
  const CrossingSamples& c = sweep.Crossings;
  const SweepSample& a = c.ScBefore;
  const SweepSample& b = c.ScAfter;
  const SweepSample& oc = c.OcBefore;
  const SweepSample& od = c.OcAfter;
  const double Ga = -a.I;  // generated currents
  const double Gb = -b.I;

  // The window's run (Raise) computes every figure in this order, so that a
  // faulting step reports as it always has; Undefined skips the figures whose
  // bracketing samples the sweep did not give.
  if (!(std::isfinite(irradiance) && irradiance > 0)) {
    throw EInvalidParameter("irradiance", std::to_string(irradiance));
  }
  const bool strict = missing == MissingOpenCircuit::Raise;
  const bool hasSc = strict || (c.HasScBefore && c.HasScAfter);
  const bool hasOc = c.HasOcBefore && c.HasOcAfter;
  FiguresOfMerit f;
  f.Pmax = sweep.Pmax;
  f.Isc = Undefined;
  if (hasSc) {
    const double sSc = ToDouble((Extended(Gb) - Ga) / (Extended(b.V) - a.V));
    f.Isc = ToDouble(Extended(Ga) - Extended(a.V) * sSc);
  }
  if (!hasOc && strict) throw ENoOpenCircuit();
  f.Voc = f.FF = f.Roc = Undefined;
  if (hasOc) {
    const double sOc = ToDouble((Extended(od.I) - oc.I) / (Extended(od.V) - oc.V));
    const double intercept = ToDouble(Extended(oc.I) - Extended(sOc) * oc.V);
    f.Voc = ToDouble(-Extended(intercept) / sOc);
    if (hasSc) f.FF = ToDouble(Extended(f.Pmax) / f.Isc / f.Voc);
  }
  f.Efficiency = ToDouble(Extended(f.Pmax) / IncidentPowerDensityOf(irradiance) / S * 100);
  f.Rsc = hasSc ? ToDouble(-(Extended(b.V) - a.V) / (Extended(Gb) - Ga)) : Undefined;
  if (hasOc) f.Roc = ToDouble(-(Extended(od.V) - oc.V) / (Extended(od.I) - oc.I));
  return f;
}

}  // namespace ivcurve
