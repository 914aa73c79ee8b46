#pragma once

// e^x of a pair (pair_arithmetic.h) within PairExpRoundoffs units of 2^-106
// of e^x: the residual of the certified points (exact_points.h) needs the
// diode's exponential to some 30 bits beyond a double. Its error is argued
// beside it and checked against quadruple precision by the tests.

#include "core/pair_arithmetic.h"

namespace ivcurve::exact {

// |PairExp(x) - e^x| <= PairExpRoundoffs * 2^-106 * e^x + PairExpVanished
// for x.Hi up to PairExpUpperLimit, where e^x is below the largest double by
// a margin that the steps need. Below PairExpLowerLimit PairExp gives 0
// (the pair's low part would no longer be a normal double), within
// PairExpVanished of e^x.
constexpr double PairExpRoundoffs = 16;
constexpr double PairExpVanished = 0x1p-937;
constexpr double PairExpUpperLimit = 709;
constexpr double PairExpLowerLimit = -650;

namespace pair_exp {

// 2^(j/64) for j = -32 ... 31 as pairs, each the pair nearest the exact value
// (from 300-bit arithmetic): within 2^-107 of it.
inline constexpr double PowersOfTwoHigh[64] = {
    0x1.6a09e667f3bcdp-1, 0x1.6dfb23c651a2fp-1, 0x1.71f75e8ec5f74p-1, 0x1.75feb564267c9p-1,
    0x1.7a11473eb0187p-1, 0x1.7e2f336cf4e62p-1, 0x1.82589994cce13p-1, 0x1.868d99b4492edp-1,
    0x1.8ace5422aa0dbp-1, 0x1.8f1ae99157736p-1, 0x1.93737b0cdc5e5p-1, 0x1.97d829fde4e50p-1,
    0x1.9c49182a3f090p-1, 0x1.a0c667b5de565p-1, 0x1.a5503b23e255dp-1, 0x1.a9e6b5579fdbfp-1,
    0x1.ae89f995ad3adp-1, 0x1.b33a2b84f15fbp-1, 0x1.b7f76f2fb5e47p-1, 0x1.bcc1e904bc1d2p-1,
    0x1.c199bdd85529cp-1, 0x1.c67f12e57d14bp-1, 0x1.cb720dcef9069p-1, 0x1.d072d4a07897cp-1,
    0x1.d5818dcfba487p-1, 0x1.da9e603db3285p-1, 0x1.dfc97337b9b5fp-1, 0x1.e502ee78b3ff6p-1,
    0x1.ea4afa2a490dap-1, 0x1.efa1bee615a27p-1, 0x1.f50765b6e4540p-1, 0x1.fa7c1819e90d8p-1,
    0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0,
    0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0,
    0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
};
inline constexpr double PowersOfTwoLow[64] = {
    -0x1.bdd3413b26456p-55, -0x1.bbe3a683c88abp-58, -0x1.16e4786887a99p-56, -0x1.0245957316dd3p-55,
    -0x1.41577ee04992fp-56, 0x1.05d02ba15797ep-57, -0x1.d4c1dd41532d8p-55, -0x1.fc6f89bd4f6bap-55,
    0x1.6e9f156864b27p-55, 0x1.5cc13a2e3976cp-56, -0x1.75fc781b57ebcp-58, -0x1.d185b7c1b85d1p-55,
    0x1.c7c46b071f2bep-57, -0x1.359495d1cd533p-55, -0x1.d2f6edb8d41e1p-55, 0x1.0fac90ef7fd31p-55,
    0x1.7a1cd345dcc81p-55, -0x1.2805e3084d708p-58, -0x1.5584f7e54ac3bp-57, 0x1.23dd07a2d9e84p-56,
    0x1.11065895048ddp-56, 0x1.2884dff483cadp-55, 0x1.503cbd1e949dbp-57, -0x1.cbc3743797a9cp-55,
    0x1.2ed02d75b3707p-56, 0x1.c2300696db532p-55, -0x1.1a5cd4f184b5cp-55, 0x1.39e8980a9cc8fp-56,
    -0x1.e9c23179c2893p-55, 0x1.dc7f486a4b6b0p-55, 0x1.9d3e12dd8a18bp-55, 0x1.74853f3a5931ep-56,
    0x0.0p+0, -0x1.19083535b085dp-56, 0x1.d73e2a475b465p-55, 0x1.186be4bb284ffp-57,
    0x1.8a62e4adc610bp-54, 0x1.03a1727c57b53p-59, -0x1.6c51039449b3ap-54, -0x1.32fbf9af1369ep-54,
    -0x1.19041b9d78a76p-55, 0x1.e5b4c7b4968e4p-55, 0x1.e016e00a2643cp-54, 0x1.dc775814a8495p-55,
    0x1.9b07eb6c70573p-54, 0x1.2bd339940e9d9p-55, 0x1.612e8afad1255p-55, 0x1.0024754db41d5p-54,
    0x1.6f46ad23182e4p-55, 0x1.32721843659a6p-54, -0x1.63aeabf42eae2p-54, -0x1.5e436d661f5e3p-56,
    0x1.ada0911f09ebcp-55, -0x1.ef3691c309278p-58, 0x1.89b7a04ef80d0p-59, 0x1.3c1a3b69062f0p-56,
    0x1.d4397afec42e2p-56, -0x1.4b309d25957e3p-54, -0x1.07abe1db13cadp-55, 0x1.9bb2c011d93adp-54,
    0x1.6324c054647adp-54, 0x1.ba6f93080e65ep-54, -0x1.383c17e40b497p-54, -0x1.bb60987591c34p-54,
};

// ln2/64 = StepHigh + StepMiddle + StepLow within 2^-150: StepHigh has 35 bits,
// so n*StepHigh is exact for |n| < 2^18.
constexpr double StepHigh = 0x1.62e42fef80000p-7;
constexpr double StepMiddle = 0x1.1cf79abc9e3b4p-42;
constexpr double StepLow = -0x1.9ff0342542fc3p-96;
constexpr double StepsPerUnit = 0x1.71547652b82fep+6;  // 64/ln2, rounded
// 1/6, 1/24 and 1/120 as pairs.
constexpr double SixthHigh = 0x1.5555555555555p-3, SixthLow = 0x1.5555555555555p-57;
constexpr double TwentyFourthHigh = 0x1.5555555555555p-5, TwentyFourthLow = 0x1.5555555555555p-59;
constexpr double HundredTwentiethHigh = 0x1.1111111111111p-7, HundredTwentiethLow = 0x1.1111111111111p-63;

}  // namespace pair_exp

// With n the integer nearest 64*x/ln2, n = 64m + j, -32 <= j < 32:
// e^x = 2^m * 2^(j/64) * e^r, r = x - n*ln2/64, |r| <= ln2/128 * (1 + 2^-40).
// The errors, in units of U = 2^-106 relative to e^x:
// - r: x.Hi - n*StepHigh is exact (n*StepHigh is, and the difference is below
//   2^-7 and a multiple of x.Hi's last place or of StepHigh's); subtracting
//   n*StepMiddle as an exact pair and adding x.Lo round by 2U*|r| each, the
//   double -(its rounding + n*StepLow) is below 2^-80 and rounds by 2^-133,
//   and the steps miss ln2/64 by 2^-150 each, n < 2^17 of them: r within
//   5U*|r| + 2^-130 of x - n*ln2/64, which moves e^r by under 0.03U.
// - e^r - 1 = r + r^2*P, P = 1/2 + r*(1/6 + r*(1/24 + r*(1/120 + r*T))), T
//   the series from 1/720 to r^4/10! in double: the terms left out are below
//   r^11/11! < 2^-107, T's roundings (a few units of 2^-53 of T) reach the sum
//   times r^5 < 2^-37: below 2^-100 * 2^-37. Each pair product (5U) and sum
//   (3U) is relative to a result that shrinks by |r| < 2^-7.5 at every level,
//   so the levels add under 8U * (1 + 2^-7.5 + ...) * |r|^2 / 2 + 5U*|r|: the
//   whole of q = e^r - 1 is within 6U*|q| + 2^-120 of it.
// - 2^(j/64)*(1 + q): the table's 0.5U, the product's 5U of |T*q| < 0.006T,
//   the sum's 3U, q's error times T: within 4U of e^(j/64 ln2 + r).
// - The scaling by 2^m is exact while the result is a normal double, which
//   the limits keep it.
// Together within 5U; PairExpRoundoffs leaves a margin for what this counts
// loosely.
template <class L>
[[gnu::always_inline]] inline PairOf<L> PairExp(PairOf<L> x) {
  using namespace pair_exp;
  using D = typename L::D;
  // Clamped into the range, NaN to its lower end, so that the table index
  // stays within the table whatever x is; results beyond the range are not
  // e^x, and the callers do not take them.
  const D above = L::Select(x.Hi > PairExpLowerLimit, x.Hi, L::Splat(PairExpLowerLimit));
  const D clamped = L::Select(above < PairExpUpperLimit, above, L::Splat(PairExpUpperLimit));
  const D n = L::Nearest(clamped * StepsPerUnit);
  const D m = L::Floor((n + 32) * (1.0 / 64));
  const D j = n - 64 * m;
  const D head = L::Fma(-n, L::Splat(StepHigh), clamped);
  const PairOf<L> middle = TwoProduct<L>(n, L::Splat(StepMiddle));
  const PairOf<L> reduced = Add<L>(TwoSum<L>(head, -middle.Hi), x.Lo);
  const PairOf<L> r = Add<L>(reduced, -L::Fma(n, L::Splat(StepLow), middle.Lo));
  const D rh = r.Hi;
  D t = L::Splat(1.0 / 3628800);
  constexpr double Coefficients[] = {1.0 / 362880, 1.0 / 40320, 1.0 / 5040, 1.0 / 720};
  for (const double c : Coefficients) t = L::Fma(t, rh, L::Splat(c));
  PairOf<L> p = Add<L>(PairOf<L>{L::Splat(HundredTwentiethHigh), L::Splat(HundredTwentiethLow)}, Multiply<L>(r, t));
  p = Add<L>(PairOf<L>{L::Splat(TwentyFourthHigh), L::Splat(TwentyFourthLow)}, Multiply<L>(r, p));
  p = Add<L>(PairOf<L>{L::Splat(SixthHigh), L::Splat(SixthLow)}, Multiply<L>(r, p));
  p = Add<L>(Multiply<L>(r, p), L::Splat(0.5));
  const PairOf<L> q = Add<L>(r, Multiply<L>(Multiply<L>(r, r), p));
  const D index = j + 32;
  const PairOf<L> power{L::Lookup(PowersOfTwoHigh, index), L::Lookup(PowersOfTwoLow, index)};
  const PairOf<L> e = Add<L>(power, Multiply<L>(power, q));
  const D scale = L::Power2(m);
  const auto vanished = x.Hi <= PairExpLowerLimit;
  return {L::Select(vanished, L::Splat(0.0), e.Hi * scale), L::Select(vanished, L::Splat(0.0), e.Lo * scale)};
}

}  // namespace ivcurve::exact
