#pragma once

// One sample's upward scan as the fast search sees it: the scan's trial
// currents, what the scan does at any one step, and the one proof that lets the
// search skip steps, that every step of a block a..b goes on.
//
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
// step t is tiny, and the bound gives up only t^2 / 2 of the diode term.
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

#include <cstdint>

#include "core/cell_model.h"
#include "core/search/trial_currents.h"

namespace ivcurve {

// The bound on the relative error of the library's extended exponential over
// the range of GuardedExp that the proof rests on; exp_accuracy_test checks it.
// The library is good to about one unit in 2^-64.
constexpr long double ExpRelativeError = 0x1p-58L;
// (1 - e) / (1 + e) >= 1 - 2e and (1 + e) / (1 - e) <= 1 + 3e; the e to spare
// in each factor covers the rounding of the product, at most 2^-64 relative.
constexpr long double LowExpFactor = 1 - 3 * ExpRelativeError;
constexpr long double HighExpFactor = 1 + 4 * ExpRelativeError;

// What the scan does at step k.
struct ScanStep {
  std::int64_t k = 0;
  bool goesOn = true;      // the scan takes the next step; false where it stops or faults
  bool faults = false;     // the evaluation raises a fault-table error
  bool overflows = false;  // GuardedExp overflows: the scan reports before going on
  long double margin = 0;  // ModelCurrent - SearchTolerance - I_k, where no fault
};

class SampleScan {
 public:
  // start: the previous sample's current, the scan's step 0.
  SampleScan(const CellParameters& params, double V, double start);

  // The scan of another sample, keeping what is allocated.
  void Restart(double V, double start);

  double V() const { return V_; }

  // What the scan does at step k, without the report an overflow makes.
  ScanStep At(std::int64_t k);

  // Whether every step from a to b (1 <= a <= b, both reachable) goes on. A
  // one-step block is the literal step.
  bool BlockGoesOn(std::int64_t a, std::int64_t b);

  // How many of the steps first..last overflow the exponential, all of them
  // known to go on.
  std::int64_t OverflowingSteps(std::int64_t first, std::int64_t last);

  TrialCurrents trials;
  std::int64_t evaluations = 0;  // exponentials evaluated

 private:
  // The trial current, exponent and exponential of the model at step k; the
  // steps last asked for are kept, so a block's end that was probed costs
  // nothing more.
  struct KnownStep {
    std::int64_t k = -1;
    double I = 0;
    double x = 0;
    long double exponential = 0;
    bool evaluated = false;
  };
  KnownStep& Known(std::int64_t k);
  // Whether the margin, with the diode term from exponential, is proven
  // positive for every current from Ia to Ib by its linear form.
  bool LinearMarginHolds(double Ia, double Ib, long double exponential) const;
  double Exponent(std::int64_t k) { return Known(k).x; }
  long double Exponential(std::int64_t k);
  // A lower bound on the library's exponential at every exponent from
  // Exponent(k) up: LowExpFactor times the exponential at k, or derived from a
  // kept step close by whose exponential is known.
  long double ExponentialFloor(std::int64_t k);

  CellParameters params_;
  double V_;
  bool provable_;  // false where a parameter is not finite: no block of more than one step is proven
  long double saturation_;  // Jo * S as the model forms it
  static constexpr int KeptSteps = 4;
  KnownStep known_[KeptSteps];
  int nextKept_ = 0;
};

}  // namespace ivcurve
