#include "core/search/sample_scan.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "core/errors.h"
#include "core/search/literal_scan.h"
#include "core/search/plain_model.h"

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
// An exponent bounded below this in magnitude cannot overflow GuardedExp.
constexpr long double SafeExponent = 700;

// q / (n * Ns) / k / T, the exponent per volt across the junction.
long double ExponentPerVolt(const CellParameters& p) {
  return static_cast<long double>(ElementaryCharge) / (static_cast<long double>(p.n) * p.Ns) / BoltzmannConstant / p.T;
}

// Every field finite, but for an infinite shunt resistance: its shunt term
// (V - I * Rs) / Rsh is then zero at every step, which the proof below takes
// as it takes any term that moves one way.
bool Provable(const CellParameters& p) {
  for (const double field : {p.S, p.Jph, p.Rs, p.n, p.T, p.Jo, p.Ns}) {
    if (!std::isfinite(field)) return false;
  }
  return !std::isnan(p.Rsh);
}

}  // namespace

SampleScan::SampleScan(const CellParameters& params, double V, double start)
    : Trials(start),
      params_(params),
      V_(V),
      provable_(Provable(params)),
      saturation_(static_cast<long double>(params.Jo) * params.S),
      exponentPerVoltBound_(2 * std::fabs(ExponentPerVolt(params))),
      exponentRises_((params.Rs < 0) == (ExponentPerVolt(params) > 0)) {}

void SampleScan::Restart(double V) {
  V_ = V;
  Evaluations = 0;
  for (KnownStep& step : known_) step.K = -1;
}

SampleScan::KnownStep& SampleScan::Known(std::int64_t k) {
  for (KnownStep& step : known_) {
    if (step.K == k) return step;
  }
  KnownStep& step = known_[nextKept_];
  nextKept_ = (nextKept_ + 1) % KeptSteps;
  step.K = -1;  // unknown, should the exponent fault
  const double I = Trials.At(k);
  step = {k, I, PlainJunctionExponent(params_, V_, I)};
  return step;
}

long double SampleScan::Exponential(std::int64_t k) {
  KnownStep& step = Known(k);
  if (!step.Evaluated) {
    step.Exponential = GuardedExp(step.X);
    step.Evaluated = true;
    ++Evaluations;
  }
  return step.Exponential;
}

long double SampleScan::ExponentialFloor(std::int64_t k) {
  const KnownStep& step = Known(k);
  if (!step.Evaluated) {
    for (const KnownStep& near : known_) {
      if (near.K < 0 || !near.Evaluated) continue;
      const long double t = static_cast<long double>(step.X) - near.X;
      if (std::fabs(t) <= LargestDerivedDistance) return near.Exponential * (1 + t) * LowExpFactor;
    }
  }
  return Exponential(k) * LowExpFactor;
}

ScanStep SampleScan::At(std::int64_t k) {
  ScanStep step{k};
  try {
    const KnownStep& known = Known(k);
    const double I = known.I;
    step.Overflows = ExpOverflows(known.X);
    const long double e = step.Overflows ? std::numeric_limits<long double>::infinity() : Exponential(k);
    const double model = PlainModelCurrentFrom(params_, V_, I, e);
    step.GoesOn = ScanGoesOn(model, I);
    step.Margin = static_cast<long double>(model) - SearchTolerance - I;
  } catch (const EMathError&) {
    step.GoesOn = false;
    step.Faults = true;
  }
  return step;
}

// Why a block can be proven from its two ends. Rounding to nearest is monotone,
// so every part of ModelCurrent that depends on the trial current I moves one
// way as I rises, whatever the signs of the parameters: the junction voltage
// V - I * Rs, the exponent x made from it and whether GuardedExp overflows at
// x, and the shunt term (V - I * Rs) / Rsh. The diode term (e - 1) * Jo * S,
// the sum of the three terms, its store to double and the stop test are
// monotone in each of their operands. Only the library's exponential is not
// known to be monotone; it is within ExpRelativeError = e of e^x, so at any
// step j of the block, with xLow and xHigh the smaller and larger of the two
// ends' exponents,
//   expl(x_j) >= expl(xLow) * (1 - e) / (1 + e) >= expl(xLow) * LowExpFactor,
//   expl(x_j) <= expl(xHigh) * (1 + e) / (1 - e) <= expl(xHigh) * HighExpFactor.
// So the model at step j is at least ModelCurrentFrom at the end with the
// smaller shunt term, with the exponential at the first bound when Jo * S > 0
// and at the second when Jo * S < 0; and I_j is at most I_b. When that lower
// model passes the stop test at I_b, every step of the block goes on.
//
// The first bound needs no exponential of its own where a step c close by was
// evaluated, as the step that ends the scan always is: with t = xLow - x_c,
// e^xLow >= e^x_c * (1 + t) for every t, so
//   expl(x_j) >= expl(x_c) * (1 + t) * (1 - e) / (1 + e).
// For |t| <= 2^-10 the roundings of t, 1 + t and the product add less than
// 2^-62 relative, within the e that LowExpFactor keeps to spare. Across one
// step t is tiny, and the bound gives up only t^2 / 2 of the diode term. Where
// GuardedExp gives 0 below its underflow and the bound is a little above it,
// both are below 2^-65, and the model's e - 1 is -1 with either.
//
// Nothing in between can fault when neither end faults or overflows the
// exponential and the model's sum stays below the double range at the largest
// size each term takes over the block: every intermediate value lies between
// its values at the ends. A block whose ends both overflow the exponential
// overflows at every step; it goes on when both ends do (Jo * S > 0: the model
// is +infinity throughout), with one report per step.
//
// Where the shunt term rises with the current (Rs / Rsh < 0), the bound above
// sets the shunt term at I_a against the stop test at I_b, and a block can be
// no longer than the margin allows. With Rs / Rsh near -1 the margin hardly
// changes over millions of amperes, and proving the scan's climb to where a
// step no longer raises the current would take billions of blocks. So the
// coupling is proven as well: with the diode term held at its bound, the
// margin in exact arithmetic is c + (V - I * Rs) / Rsh - SearchTolerance - I,
// linear in I and so smallest at an end of the block. Each rounding in the
// scan's evaluation and stop test, and in the margin computed at the ends, is
// within 2^-53 of the magnitude it rounds, all of them at most the terms' and
// the current's largest magnitudes over the block; MarginRoundingPerMagnitude
// times their sum, R, bounds what they add up to. When both ends' computed
// margins exceed 2R, the margin at every step exceeds R, enough for the
// rounded stop test to go on.
bool SampleScan::BlockGoesOn(std::int64_t a, std::int64_t b) {
  if (a == b) return At(a).GoesOn;
  if (!provable_) return false;
  const double Ia = Trials.At(a);
  const double Ib = Trials.At(b);
  // Ends whose exponents are shown safe need no exponent computed here: the
  // exponent moves one way with I, so its direction tells which end is low,
  // and only the ends the bounds below use are evaluated.
  bool lowAtA = exponentRises_;
  if (!ExponentSafe(Ia) || !ExponentSafe(Ib)) {
    double xa;
    double xb;
    try {
      xa = Known(a).X;
      xb = Known(b).X;  // may drop a's entry
    } catch (const EMathError&) {
      return false;
    }
    const bool overflowA = ExpOverflows(xa);
    if (overflowA || ExpOverflows(xb)) return overflowA && ExpOverflows(xb) && At(a).GoesOn && At(b).GoesOn;
    lowAtA = xa <= xb;
  }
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
  if (ScanGoesOn(PlainModelCurrentFrom(params_, V_, shuntLowI, exponential), Ib)) return true;
  return !shuntFalls && LinearMarginHolds(Ia, Ib, exponential);
}

// The exponent is J * q / (n * Ns) / k / T rounded at each of its four
// operations to extended and then to double, J = V - I * Rs as the model
// forms it. Each rounding is within a relative 2^-64 (2^-53 for the double),
// or far below 700 in absolute terms where it underflows, and the bound's own
// three roundings are as small, so |J| times twice the computed exponent per
// volt exceeds the exponent's magnitude. Below 700 it cannot overflow
// GuardedExp. Nor does it fault: with the bound finite, n * Ns, k and T are
// non-zero, each quotient of finite doubles stays far inside the extended
// range, and the double store is below 700.
bool SampleScan::ExponentSafe(double I) const {
  const long double junction = V_ - static_cast<long double>(I) * params_.Rs;
  return std::fabs(junction) * exponentPerVoltBound_ < SafeExponent;
}

bool SampleScan::LinearMarginHolds(double Ia, double Ib, long double exponential) const {
  const long double largestI = std::max(std::fabs(static_cast<long double>(Ia)), std::fabs(static_cast<long double>(Ib)));
  const long double constantTerms = std::fabs(saturation_) * (std::fabs(exponential) + 1) +
                                    std::fabs(static_cast<long double>(params_.Jph) * params_.S);
  const long double shunt = (std::fabs(static_cast<long double>(V_)) + largestI * std::fabs(params_.Rs)) /
                            std::fabs(params_.Rsh);
  const long double rounding = MarginRoundingPerMagnitude * (constantTerms + shunt + SearchTolerance + largestI);
  auto margin = [&](double I) {
    return static_cast<long double>(PlainModelCurrentFrom(params_, V_, I, exponential)) - SearchTolerance - I;
  };
  return std::min(margin(Ia), margin(Ib)) > 2 * rounding;
}

std::int64_t SampleScan::OverflowingSteps(std::int64_t first, std::int64_t last) {
  if (last < first) return 0;
  auto overflows = [&](std::int64_t k) { return ExpOverflows(Known(k).X); };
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
