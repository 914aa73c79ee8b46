#include "core/search/sample_scan.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "core/errors.h"
#include "core/search/literal_scan.h"

namespace ivcurve {
namespace {

// The model's sum at any step of a proven block stays below this: the double
// range, less room for the roundings of the sum and of its bound.
constexpr long double LargestModelSum = DBL_MAX * (1 - 0x1p-40L);
// e^x below the overflow of GuardedExp is less than this, as ln(2^1024) is
// 709.7827...: a bound that needs no exponential, enough for any cell whose
// Jo * S is not near the double range itself.
constexpr long double ExpBelowOverflow = 0x1p1024L;
// The rounding of the margin, with the diode term held at a bound, against
// its value in exact arithmetic, per ampere of the magnitudes it is made of:
// one rounding to double (2^-53) and a few to extended, with room to spare.
constexpr long double MarginRoundingPerMagnitude = 0x1p-50L;
// How far apart two exponents may be for one's exponential to bound the
// other's from below.
constexpr long double LargestDerivedDistance = 0x1p-10L;

bool AllFinite(const CellParameters& p) {
  for (const double field : {p.S, p.Jph, p.Rs, p.Rsh, p.n, p.T, p.Jo}) {
    if (!std::isfinite(field)) return false;
  }
  return true;
}

}  // namespace

SampleScan::SampleScan(const CellParameters& params, double V, double start)
    : trials(start),
      params_(params),
      V_(V),
      provable_(AllFinite(params)),
      saturation_(static_cast<long double>(params.Jo) * params.S) {}

void SampleScan::Restart(double V, double start) {
  trials.Restart(start);
  V_ = V;
  evaluations = 0;
  for (KnownStep& step : known_) step.k = -1;
}

SampleScan::KnownStep& SampleScan::Known(std::int64_t k) {
  for (KnownStep& step : known_) {
    if (step.k == k) return step;
  }
  KnownStep& step = known_[nextKept_];
  nextKept_ = (nextKept_ + 1) % KeptSteps;
  step.k = -1;
  step.I = trials.At(k);
  step.x = JunctionExponent(params_, V_, step.I);
  step.k = k;
  step.evaluated = false;
  return step;
}

long double SampleScan::Exponential(std::int64_t k) {
  KnownStep& step = Known(k);
  if (!step.evaluated) {
    step.exponential = GuardedExp(step.x);
    step.evaluated = true;
    ++evaluations;
  }
  return step.exponential;
}

long double SampleScan::ExponentialFloor(std::int64_t k) {
  const KnownStep& step = Known(k);
  if (!step.evaluated) {
    for (const KnownStep& near : known_) {
      if (near.k < 0 || !near.evaluated) continue;
      const long double t = static_cast<long double>(step.x) - near.x;
      if (std::fabs(t) <= LargestDerivedDistance) return near.exponential * (1 + t) * LowExpFactor;
    }
  }
  return Exponential(k) * LowExpFactor;
}

ScanStep SampleScan::At(std::int64_t k) {
  ScanStep step;
  step.k = k;
  try {
    const KnownStep& known = Known(k);
    const double I = known.I;
    step.overflows = ExpOverflows(known.x);
    const long double e = step.overflows ? std::numeric_limits<long double>::infinity() : Exponential(k);
    const double model = ModelCurrentFrom(params_, V_, I, e);
    step.goesOn = ScanGoesOn(model, I);
    step.margin = static_cast<long double>(model) - SearchTolerance - I;
  } catch (const EMathError&) {
    step.goesOn = false;
    step.faults = true;
  }
  return step;
}

bool SampleScan::BlockGoesOn(std::int64_t a, std::int64_t b) {
  if (a == b) return At(a).goesOn;
  if (!provable_) return false;
  double Ia;
  double Ib;
  double xa;
  double xb;
  try {
    const KnownStep& atA = Known(a);
    Ia = atA.I;
    xa = atA.x;
    const KnownStep& atB = Known(b);
    Ib = atB.I;
    xb = atB.x;
  } catch (const EMathError&) {
    return false;
  }
  const bool overflowA = ExpOverflows(xa);
  if (overflowA || ExpOverflows(xb)) return overflowA && ExpOverflows(xb) && At(a).goesOn && At(b).goesOn;

  const bool lowAtA = xa <= xb;
  const std::int64_t kLow = lowAtA ? a : b;
  const std::int64_t kHigh = lowAtA ? b : a;

  // Every term's size over the block, bounded from above for the range check.
  const long double junctionA = V_ - static_cast<long double>(Ia) * params_.Rs;
  const long double junctionB = V_ - static_cast<long double>(Ib) * params_.Rs;
  const long double shunt = std::max(std::fabs(junctionA), std::fabs(junctionB)) / std::fabs(params_.Rsh);
  const long double photo = std::fabs(static_cast<long double>(params_.Jph) * params_.S);
  const long double saturation = std::fabs(saturation_);
  auto inRange = [&](long double expAbove) {
    return saturation * std::max<long double>(expAbove - 1, 1) + photo + shunt < LargestModelSum;
  };
  if (!inRange(ExpBelowOverflow) && !inRange(Exponential(kHigh) * HighExpFactor)) return false;

  // The lower bound on the model: the smaller shunt term, the diode term at
  // its smaller end, and the stop test against the larger trial current.
  const bool shuntFalls = (params_.Rs > 0) == (params_.Rsh > 0);
  const double shuntLowI = shuntFalls ? Ib : Ia;
  long double exponential = 1;
  if (saturation_ > 0) exponential = ExponentialFloor(kLow);
  if (saturation_ < 0) exponential = Exponential(kHigh) * HighExpFactor;
  if (ScanGoesOn(ModelCurrentFrom(params_, V_, shuntLowI, exponential), Ib)) return true;
  return !shuntFalls && LinearMarginHolds(Ia, Ib, exponential);
}

bool SampleScan::LinearMarginHolds(double Ia, double Ib, long double exponential) const {
  const long double largestI = std::max(std::fabs(static_cast<long double>(Ia)), std::fabs(static_cast<long double>(Ib)));
  const long double constantTerms = std::fabs(saturation_) * (std::fabs(exponential) + 1) +
                                    std::fabs(static_cast<long double>(params_.Jph) * params_.S);
  const long double shunt = (std::fabs(static_cast<long double>(V_)) + largestI * std::fabs(params_.Rs)) /
                            std::fabs(params_.Rsh);
  const long double rounding = MarginRoundingPerMagnitude * (constantTerms + shunt + SearchTolerance + largestI);
  auto margin = [&](double I) {
    return static_cast<long double>(ModelCurrentFrom(params_, V_, I, exponential)) - SearchTolerance - I;
  };
  return std::min(margin(Ia), margin(Ib)) > 2 * rounding;
}

std::int64_t SampleScan::OverflowingSteps(std::int64_t first, std::int64_t last) {
  if (last < first) return 0;
  auto overflows = [&](std::int64_t k) { return ExpOverflows(Exponent(k)); };
  const bool atFirst = overflows(first);
  if (atFirst == overflows(last)) return atFirst ? last - first + 1 : 0;
  // x is monotone in the trial current, so the overflowing steps are a run at one end.
  std::int64_t same = first;
  std::int64_t other = last;
  while (other - same > 1) {
    const std::int64_t middle = same + (other - same) / 2;
    (overflows(middle) == atFirst ? same : other) = middle;
  }
  return atFirst ? same - first + 1 : last - same;
}

}  // namespace ivcurve
