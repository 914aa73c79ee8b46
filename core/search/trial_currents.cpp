#include "core/search/trial_currents.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/search/literal_scan.h"

namespace ivcurve {
namespace {

constexpr int DoubleFractionBits = DBL_MANT_DIG - 1;  // 52

// Below this binade exponent the double grid is no longer 2^(p-52) throughout
// (subnormals); sums there are stepped literally.
constexpr int LowestRegularBinade = DBL_MIN_EXP + DoubleFractionBits;

// Sums this many double units from either end of their binade are stepped
// literally; the extended rounding moves a sum by far less than one unit.
constexpr long double BinadeMarginUnits = 2;

bool IsMultipleOf(long double value, long double of) { return std::fmod(value, of) == 0; }  // fmod is exact

// How many further steps from current add the same increment as the step to
// raised (0 when that cannot be shown, and the next step is taken literally).
//
// Why they do: while the exact sums stay inside one binade 2^p <= |sum| <
// 2^(p+1) and the currents lie on that binade's double grid u = 2^(p-52),
// shifting a sum by a multiple of 2u shifts both roundings by exactly that much
// (the extended grid u/2048 and ties-to-even keep their parity), so every step
// adds the same increment. A shift by an odd multiple of u does the same unless
// the extended sum lies exactly halfway between two doubles, where ties-to-even
// looks at the last bit. Steps at such a tie, next to a binade boundary or near
// zero are taken literally; after a tie the currents sit on even multiples of u
// and the increment is even, so the rule holds again from the next step on.
std::int64_t StepsWithSameIncrement(double current, double raised) {
  const long double sum = static_cast<long double>(current) + SearchStep;  // as the step rounds it
  const long double increment = static_cast<long double>(raised) - current;
  if (sum == 0 || increment <= 0) return 0;
  const int binade = std::ilogb(sum);
  if (binade < LowestRegularBinade || binade >= DBL_MAX_EXP) return 0;
  const long double unit = std::ldexp(1.0L, binade - DoubleFractionBits);
  if (!IsMultipleOf(current, unit) || !IsMultipleOf(increment, unit)) return 0;
  const bool tie = std::fabs(sum - static_cast<double>(sum)) == unit / 2;
  if (tie && !IsMultipleOf(increment, 2 * unit)) return 0;
  const long double low = std::ldexp(1.0L, binade) + BinadeMarginUnits * unit;
  const long double high = std::ldexp(2.0L, binade) - BinadeMarginUnits * unit;
  const long double magnitude = std::fabs(sum);
  if (magnitude < low || magnitude > high) return 0;
  // Positive sums grow towards the top of the binade, negative ones shrink towards its bottom.
  const long double room = sum > 0 ? high - magnitude : magnitude - low;
  // The quotient may round up to a whole number of steps; one step is kept back for that.
  return std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(room / increment)) - 1);
}

}  // namespace

TrialCurrents::TrialCurrents(double start) { Restart(start); }

void TrialCurrents::Restart(double start) { runs_.assign(1, {0, 0, start, 0}); }

bool TrialCurrents::Extend() {
  const Run& tail = runs_.back();
  const double current = tail.At(tail.Last);
  const double raised = RaisedTrialCurrent(current);
  if (raised == current) return false;
  const std::int64_t further = StepsWithSameIncrement(current, raised);
  runs_.push_back({tail.Last + 1, tail.Last + 1 + further, raised, raised - current});
  return true;
}

std::int64_t TrialCurrents::Reach(std::int64_t wanted) {
  while (runs_.back().Last < wanted && Extend()) {
  }
  return std::min(wanted, runs_.back().Last);
}

const TrialCurrents::Run& TrialCurrents::RunOf(std::int64_t k) const {
  if (k >= runs_.back().First) return runs_.back();  // most often: no search
  return *(std::upper_bound(runs_.begin(), runs_.end(), k,
                            [](std::int64_t index, const Run& run) { return index < run.First; }) - 1);
}

double TrialCurrents::At(std::int64_t k) {
  Reach(k);
  return RunOf(k).At(k);
}

void TrialCurrents::RenumberFrom(std::int64_t k) {
  Run run = RunOf(k);
  run.First -= k;
  run.Last -= k;
  runs_.assign(1, run);
}

}  // namespace ivcurve
