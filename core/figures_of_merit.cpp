#include "core/figures_of_merit.h"

#include "core/checked_float.h"
#include "core/errors.h"

namespace ivcurve {

FiguresOfMerit ComputeFiguresOfMerit(double S, const SweepResult& sweep) {
  const CrossingSamples& c = sweep.Crossings;
  const SweepSample& a = c.ScBefore;
  const SweepSample& b = c.ScAfter;
  const SweepSample& oc = c.OcBefore;
  const SweepSample& od = c.OcAfter;
  const double Ga = -a.I;  // generated currents
  const double Gb = -b.I;

  FiguresOfMerit f;
  f.Pmax = sweep.Pmax;
  const double sSc = ToDouble((Extended(Gb) - Ga) / (Extended(b.V) - a.V));
  f.Isc = ToDouble(Extended(Ga) - Extended(a.V) * sSc);
  if (!c.HasOcBefore || !c.HasOcAfter) throw ENoOpenCircuit();
  const double sOc = ToDouble((Extended(od.I) - oc.I) / (Extended(od.V) - oc.V));
  const double intercept = ToDouble(Extended(oc.I) - Extended(sOc) * oc.V);
  f.Voc = ToDouble(-Extended(intercept) / sOc);
  f.FF = ToDouble(Extended(f.Pmax) / f.Isc / f.Voc);
  f.Efficiency = ToDouble(Extended(f.Pmax) / IncidentPowerDensity / S * 100);
  f.Rsc = ToDouble(-(Extended(b.V) - a.V) / (Extended(Gb) - Ga));
  f.Roc = ToDouble(-(Extended(od.V) - oc.V) / (Extended(od.I) - oc.I));
  return f;
}

}  // namespace ivcurve
