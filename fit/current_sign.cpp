/*
 * Tells a curve's current convention by the sign of its voltage-current covariance, and negates
 * the currents of one counted as generated.
 */
#include "fit/current_sign.h"

namespace ivcurve {

CurrentConvention ConventionOfCurve(const std::vector<SweepSample>& points) {
  // Without points the means below would divide by zero.
  if (points.empty()) return CurrentConvention::Forward;
  long double meanV = 0, meanI = 0;
  for (const SweepSample& p : points) {
    meanV += p.V;
    meanI += p.I;
  }
  meanV /= points.size();
  meanI /= points.size();
  // Left unnormalised, as only the sign counts: (0 V, 3 A) and (1 V, 1 A) sum to -1, so Generated.
  long double covariance = 0;
  for (const SweepSample& p : points) covariance += (p.V - meanV) * (p.I - meanI);
  return covariance < 0 ? CurrentConvention::Generated : CurrentConvention::Forward;
}

std::vector<SweepSample> CountedForward(std::vector<SweepSample> points, CurrentConvention convention) {
  if (convention == CurrentConvention::Generated) {
    for (SweepSample& p : points) p.I = -p.I;
  }
  return points;
}

}  // namespace ivcurve
