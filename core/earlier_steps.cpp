#include "core/earlier_steps.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/sweep.h"

namespace ivcurve {
namespace {

// Relative error allowed to the library's extended exponential. It is good to
// about one unit in 2^-64; the proofs allow 64 such units.
constexpr long double ExpRelativeError = 0x1p-58L;
// Relative rounding of one extended operation, of a store to double.
constexpr long double ExtendedRounding = 0x1p-64L;
constexpr long double DoubleRounding = 0x1p-53L;
// Absolute rounding below the normal range of double, A; covers every subnormal
// result and an exponential that underflows to zero.
constexpr long double SubnormalRounding = 0x1p-1020L;
// Beyond this error of x (absolute) the linear bounds on e^x no longer hold.
constexpr long double LargestExponentError = 0x1p-20L;
// A model current beyond this, A, could overflow a double once noise is added.
constexpr long double LargestModelCurrent = 0x1p1000L;
// Widens every bound for the roundings of its own computation.
constexpr long double BoundSlack = 1 + 0x1p-20L;

// Exponents at least this far apart have computed exponentials in their order:
// each is within ExpRelativeError of e^x, and e^gap > (1 + error) / (1 - error).
constexpr long double ExpOrderGap = 4 * ExpRelativeError;
// The order proof evaluates at most this many further steps of a sample.
constexpr int LargestOrderProbes = 64;
// Room for the roundings of the order proof's bound on the model.
constexpr long double OrderBoundSlack = 1 + 0x1p-50L;
// Room for the roundings of a share of the chord computed from trial currents.
constexpr long double ChordShareSlack = 1 - 0x1p-60L;

// How far the computed model and its stop test can stray from the exact ones
// over steps 1 to last of a sample. With x(I) the exact exponent of the trial
// current I, E(I) = |Jo * S| * e^x(I) and M(I) the exact model current:
//   |computed model - M(I)| <= relative * E(I) + other + grid,
// where grid covers the trial current's part in the stop test. growingFirst
// and growingLast bound E at steps 1 and last.
struct NoiseBound {
  bool usable;  // the bound holds, and no evaluation over the steps can overflow
  long double relative;
  long double other;
  long double grid;
  long double growingFirst;
  long double growingLast;
  long double modelSize;  // bounds |computed model| over the steps
};

NoiseBound NoiseOver(SampleScan& scan, std::int64_t last) {
  const CellParameters& p = scan.Params();
  const long double V = scan.V();
  const double first = scan.trials.At(1);
  const double lastI = scan.trials.At(last);
  const double xFirst = scan.Exponent(1);
  const double xLast = scan.Exponent(last);

  const long double junctionScale =
      std::max(std::fabs(V) + 2 * std::fabs(static_cast<long double>(first)) * p.Rs,
               std::fabs(V) + 2 * std::fabs(static_cast<long double>(lastI)) * p.Rs);
  const long double xPerVolt = std::fabs(static_cast<long double>(ElementaryCharge) / p.n / BoltzmannConstant / p.T);
  const long double xError = std::max(std::fabs(xFirst), std::fabs(xLast)) * 2 * DoubleRounding +
                             xPerVolt * junctionScale * 4 * ExtendedRounding + SubnormalRounding;

  NoiseBound bound{};
  const long double saturation = std::fabs(static_cast<long double>(p.Jo) * p.S);
  const long double photo = std::fabs(static_cast<long double>(p.Jph) * p.S);
  const long double rsh = std::fabs(static_cast<long double>(p.Rsh));
  const long double shunt = junctionScale / rsh;
  const long double expBound = 1 + 4 * ExpRelativeError;
  bound.growingLast = saturation * std::exp(xLast + xError) * expBound;
  bound.growingFirst = saturation * std::exp(xFirst + xError) * expBound;

  // The store to double rounds relative to the size of the sum, so it needs
  // the shunt term's size, not the scale of its rounding (shunt above, far
  // larger when V and I * Rs nearly cancel over a tiny Rsh). The exact term
  // (V - I * Rs) / Rsh is linear in I, so over the trial currents from first
  // to last its size is at most the larger one at the two ends; the computed
  // term differs from it by its extended roundings, at most
  // shunt * 4 * ExtendedRounding, and computing the ends here rounds by less
  // than that again.
  const long double shuntAtEnds =
      std::max(std::fabs(V - static_cast<long double>(first) * p.Rs), std::fabs(V - static_cast<long double>(lastI) * p.Rs)) /
      rsh;
  const long double shuntSize = shuntAtEnds + shunt * 8 * ExtendedRounding;

  bound.relative = 2 * ExpRelativeError + 3 * xError + 4 * DoubleRounding;
  bound.other = saturation * (4 * ExtendedRounding + SubnormalRounding) + shunt * 4 * ExtendedRounding +
                (saturation + photo + shuntSize) * 4 * DoubleRounding + SubnormalRounding;
  bound.grid = std::max(std::fabs(first), std::fabs(lastI)) * 4 * ExtendedRounding + SubnormalRounding;
  bound.modelSize = std::max(bound.growingFirst, bound.growingLast) + saturation + photo + shuntSize;
  bound.usable = xError < LargestExponentError && bound.growingFirst + saturation + photo + shunt < LargestModelCurrent;
  return bound;
}

// The largest sum the model can store as a double over the steps from 1 on,
// in the falling shape: each term is at most its value at step 1, with the
// exponential at its largest. True when that sum cannot overflow the store.
bool FallingModelStaysInRange(SampleScan& scan, double xFirst) {
  const CellParameters& p = scan.Params();
  const long double largestExp = std::exp(static_cast<long double>(xFirst)) * (1 + 4 * ExpRelativeError);
  const long double diode = (largestExp - 1) * (static_cast<long double>(p.Jo) * p.S);
  const long double photo = -static_cast<long double>(p.Jph) * p.S;
  const long double shunt = (static_cast<long double>(scan.V()) - static_cast<long double>(scan.trials.At(1)) * p.Rs) / p.Rsh;
  return (diode + photo + shunt) * OrderBoundSlack < DBL_MAX;
}

}  // namespace

ModelShape ShapeOf(const CellParameters& p) {
  for (const double field : {p.S, p.Jph, p.Rs, p.Rsh, p.n, p.T, p.Jo}) {
    if (!std::isfinite(field)) return ModelShape::Other;
  }
  // With n * T > 0 the exponent is the same, bit for bit, as with both positive.
  if (!(p.Rs >= 0 && static_cast<long double>(p.n) * p.T > 0)) return ModelShape::Other;
  const long double saturation = static_cast<long double>(p.Jo) * p.S;
  if (p.Rsh > 0 && saturation >= 0) return ModelShape::Falling;
  if (p.Rsh != 0 && saturation < 0) return ModelShape::ConcaveMargin;
  return ModelShape::Other;
}

// With D the exact diode term, M the exact model current and m the computed
// one, |m - M| <= D * relative + other along the sample. M falls and D rises
// as the trial current falls, so for an earlier step k
//   m_k - m_before >= -2 * relative * D_before - 2 * other,
// and the step goes on as long as that stays below the rise of the trial
// current from step k to step before.k, at least its last step.
bool NoiseProvesEarlierStepsGoOn(SampleScan& scan, const ScanProbe& before) {
  if (before.k <= 1) return true;
  const NoiseBound bound = NoiseOver(scan, before.k);
  const long double rise =
      static_cast<long double>(scan.trials.At(before.k)) - scan.trials.At(before.k - 1);
  const long double noise = (2 * bound.relative * bound.growingLast + 2 * bound.other + bound.grid) * BoundSlack;
  return bound.usable && noise < rise;
}

// Every step of an evaluation but the exponential rounds monotonically: the
// exponent x does not rise as the trial current rises, the model does not
// rise as the exponential falls or the trial current rises, and the stop test
// follows. So an earlier step k goes on when its computed exponential is at
// least that of a later step j that goes on: m_k - tol >= m_j - tol > I_j > I_k.
// That is certain when x_k = x_j, and when x_k exceeds x_j by ExpOrderGap.
// Between those, the last step with a larger exponent is evaluated and takes
// the place of j.
//
// Nothing skipped can fault: x and the model's sum before its store to double
// lie between their values at step 1 and at before.k, the exponential does not
// overflow below step 1's exponent, and nothing else can leave the extended
// range.
bool OrderProvesEarlierStepsGoOn(SampleScan& scan, const ScanProbe& before) {
  if (before.k <= 1) return true;
  const double xFirst = scan.Exponent(1);
  if (!FallingModelStaysInRange(scan, xFirst)) return false;
  std::int64_t j = before.k;
  double xj = scan.Exponent(j);
  for (int probes = 0; xFirst != xj; ++probes) {
    // The last step before j whose exponent is above x_j; the steps after it share x_j.
    std::int64_t above = 1;
    std::int64_t same = j;
    while (same - above > 1) {
      const std::int64_t middle = above + (same - above) / 2;
      (scan.Exponent(middle) > xj ? above : same) = middle;
    }
    const double xAbove = scan.Exponent(above);
    if (static_cast<long double>(xAbove) - xj >= ExpOrderGap) return true;
    if (probes == LargestOrderProbes || !scan.Evaluate(above).goesOn) return false;
    j = above;
    xj = xAbove;
  }
  return true;
}

// The exact margin G(I) = M(I) - tol - I is concave in I, so at an earlier
// step, a share t of the way from I_before back to I_1,
//   G >= (1 - t) * G(I_before) + t * G(I_1),
// and t is at least the last step's share of the whole rise. The computed
// margin strays from G by at most the noise, both where it was evaluated and
// where it is skipped.
bool ChordProvesEarlierStepsGoOn(SampleScan& scan, const ScanProbe& before) {
  if (before.k <= 1) return true;
  const NoiseBound bound = NoiseOver(scan, before.k);
  if (!bound.usable) return false;
  const ScanProbe first = scan.Evaluate(1);
  if (!first.goesOn) return false;

  const double I1 = scan.trials.At(1);
  const double lastI = scan.trials.At(before.k);
  const long double stopTest =
      (bound.modelSize + SearchTolerance + std::max(std::fabs(I1), std::fabs(lastI))) * 4 * ExtendedRounding;
  const long double noise = (bound.relative * bound.growingFirst + bound.other + bound.grid + stopTest) * BoundSlack;
  const long double lastShare = (static_cast<long double>(lastI) - scan.trials.At(before.k - 1)) /
                                (static_cast<long double>(lastI) - I1) * ChordShareSlack;
  if (!(first.margin > 2 * noise)) return false;
  return first.margin <= before.margin || before.margin + lastShare * (first.margin - before.margin) > 2 * noise;
}

}  // namespace ivcurve
