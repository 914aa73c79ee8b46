#pragma once

// e^x - 1 in extended precision for the residual of the exact solver, from a
// table of 2^(j/64) and a short series, with e^x in double alongside: cheaper
// than the library's expm1l and inlined into the residual, so that what only
// needs double does not wait for the extended result. Its error bounds are
// argued beside it and checked against quadruple precision by the tests.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/exact_root.h"

namespace ivcurve::exact {

// |ExtendedExpm1(x).LessOne - (e^x - 1)| <= Expm1Roundoffs * u * (e^x + 1) for
// every x whose e^x is a normal extended number, u = 2^-64 the unit roundoff of
// the extended format; within 2u * |e^x - 1| where |x| <= ln2/128.
constexpr double Expm1Roundoffs = 4;
// |ExtendedExpm1(x).value - e^x| <= ValueRoundoffs * 2^-53 * e^x for |x| up
// to ValueRange: e^x in double for what only steers the steps or bounds their
// errors, ready before the extended result. Farther out it is e^x - 1 narrowed,
// plus one.
constexpr double ValueRoundoffs = 8;
constexpr double ValueRange = 690;

struct Exponential {
  Real LessOne;  // e^x - 1
  double Value;  // e^x
};

namespace detail {

constexpr int ExpTableBits = 6;
constexpr int ExpTableSize = 1 << ExpTableBits;
// 2^(j/64) - 1 for j = -32 ... 31, each rounded to nearest from quadruple
// precision.
inline constexpr Real PowersOfTwoLessOne[ExpTableSize] = {
    -0x9.5f619980c4336f7p-5L, -0x9.204dc39ae5d10dep-5L, -0x8.e08a1713a08c22ep-5L,
    -0x8.a014a9bd9837409p-5L, -0x8.5eeb8c14fe79283p-5L, -0x8.1d0cc930b19defap-5L,
    -0xf.b4eccd6663daea6p-6L, -0xf.2e4cc976da26fe3p-6L, -0xe.a6357baabe4948bp-6L,
    -0xe.1ca2cdd51193a8dp-6L, -0xd.91909e647436176p-6L, -0xd.04fac0436360e8cp-6L,
    -0xc.76dcfab81edfc7p-6L, -0xb.e733094435369adp-6L, -0xb.55f89b83b546e98p-6L,
    -0xa.c329550c0481783p-6L, -0xa.2ec0cd4a58a542fp-6L, -0x9.98ba8f61d40a128p-6L,
    -0x9.01121a0943722abp-6L, -0x8.67c2df687c5bb71p-6L, -0xf.999089eab58f778p-7L,
    -0xe.603b46a0bad2d78p-7L, -0xd.237c8c41be5babfp-7L, -0xb.e34ad7e1da11cbcp-7L,
    -0xa.9f9c8c116de3689p-7L, -0x9.5867f09335ea3ddp-7L, -0x8.0da3321192851a6p-7L,
    -0xd.7e88c3a6004ec61p-8L, -0xa.da82eadb7933d38p-8L, -0x8.2f208cf52ec447p-8L,
    -0xa.f89a491babf98bp-9L, -0xb.07cfcc2de4fa2dfp-10L, 0x0p+0L,
    0xb.268f9de0183b9bep-10L, 0xb.361a62b0ae875dp-9L, 0x8.74518759bc808c3p-8L,
    0xb.5586cf9890f6299p-8L, 0xe.3ec32d3d1a20207p-8L, 0x8.980e8092da85276p-7L,
    0xa.14d575496efd9a1p-7L, 0xb.95c1e3ea8bd6e7p-7L, 0xd.1adf5b7e5ba9e5bp-7L,
    0xe.a4398b45cd53c03p-7L, 0x8.18ee218a3358ee4p-6L, 0x8.e1e9b9d588e19bp-6L,
    0x9.ad159789f37495fp-6L, 0xa.7a77d47f7b84b09p-6L, 0xb.4a169b900c2d002p-6L,
    0xc.1bf828c6dc54b7ap-6L, 0xc.f022c9905bfd327p-6L, 0xd.c69cdceaa72a9c5p-6L,
    0xe.9f6cd3967fdba87p-6L, 0xf.7a993048d088d6dp-6L, 0x8.2c1443ee5c53f08p-5L,
    0x8.9c10c0c3125a062p-5L, 0x9.0d456b8279a0278p-5L, 0x9.7fb5aa6c544e3a8p-5L,
    0x9.f364ed3a594d5a6p-5L, 0xa.6856ad3a9f03be1p-5L, 0xa.de8e6d6a4fb4cdep-5L,
    0xb.560fba90a852b19p-5L, 0xb.cede2b5a4290dd3p-5L, 0xc.48fd6074ab0963ep-5L,
    0xc.c47104aa4449225p-5L,
};
// ln2/64 as a 40-bit head, so that n*LogStepHead is exact for every |n| < 2^23,
// and the extended-precision rest.
constexpr Real LogStepHead = 0xb.17217f7d1p-10L;
constexpr Real LogStepTail = 0xc.f79abc9e3b39804p-50L;
constexpr double StepsPerUnit = 0x1.71547652b82fep+6;  // 64/ln2
// Adding this to a double below 2^51 in magnitude rounds it to an integer.
constexpr double RoundingShift = 0x1.8p52;
// Beyond this e^x overflows the extended format or vanishes beside 1; the
// library's expm1l takes those, and infinities and NaN.
constexpr Real Limit = 11000;
// Up to this the power 2^m is a normal double.
constexpr int DoubleScaleLimit = 1000;

}  // namespace detail

// With x = n*ln2/64 + r, n = 64m + j the integer nearest 64x/ln2 (worked out in
// double, so |r| <= ln2/128 * (1 + 2^-30)) and -32 <= j < 32,
// e^x = 2^m * T * e^r with T = 2^(j/64) = 1 + D, D from the table. The errors
// in units of u:
// - r: n*LogStepHead is exact, the two subtractions round by u*|r| each (the
//   first result is within n*LogStepTail, below 2^-23, of r) and the head and
//   tail miss ln2/64 by 2^-109 per step; r moves e^r by its error: under 0.02
//   of e^r.
// - e^r - 1 = r + r^2/2 + c, c the series from r^3/6 to r^7/5040 in double:
//   the terms left out are below 3e-23 (0.001); c is below 3e-8 and its
//   roundings in double, the narrowing of r included, below 8 * 2^-53 of it
//   (0.0005, and 0.1*|r| for small r). r^2/2 and its sum with c round by u
//   times 1.5e-5 each, and s = r + (r^2/2 + c) by u*|s|, |s| < 0.006. So s
//   misses e^r - 1 by less than 0.03, and by 1.2u*|s| for small r.
// - D is within u*|D| and T = 1 + D within u*T more, 1.42u*T together.
// - T*s rounds by u*T*|s|: 0.009 of T.
// For m = 0 (|x| below about ln2/2) the result is D + T*s, which is e^x - 1
// within u*(|D| + 0.03*T + |e^x - 1|), below 1u; for n = 0 (D = 0, T = 1,
// r = x) within 1.2u*|e^x - 1|. Elsewhere, with S = T*2^m (exact, within
// 1.42u*S of 2^(m + j/64)) and S < 1.006*e^x, (S - 1) + S*s rounds by
// u*|S - 1|, u*S*|s| and u*|e^x - 1|: within 3.5u*(e^x + 1) with the errors of
// T and s. The ldexp branch, for |x| beyond about 690, forms E = T + T*s
// (rounded to nearest: within 2.5u*e^x/2^m), scales it exactly and takes one
// off: within 3.5u*(e^x + 1) too.
// The value: T and r narrowed to double, each within 2^-53 of itself, the
// series in double, and three roundings of the sums and products; far below
// ValueRoundoffs.
inline Exponential ExtendedExpm1(Real x) {
  using namespace detail;
  const auto withValue = [](Real lessOne) { return Exponential{lessOne, static_cast<double>(lessOne) + 1}; };
  if (!(std::fabs(x) <= Limit)) return withValue(std::expm1(x));
  const double shifted = static_cast<double>(x) * StepsPerUnit + RoundingShift;
  const double nearest = shifted - RoundingShift;
  const auto n = static_cast<std::int64_t>(nearest);
  const std::int64_t j = ((n + ExpTableSize / 2) & (ExpTableSize - 1)) - ExpTableSize / 2;
  const std::int64_t m = (n - j) / ExpTableSize;
  const Real steps = static_cast<Real>(nearest);
  const Real r = (x - steps * LogStepHead) - steps * LogStepTail;
  const double rd = static_cast<double>(r);
  const double rd2 = rd * rd;  // the series in pairs of terms, which shortens its chain of steps
  const double c = rd * rd2 * ((1.0 / 6 + rd * (1.0 / 24)) + rd2 * ((1.0 / 120 + rd * (1.0 / 720)) + rd2 * (1.0 / 5040)));
  const Real s = r + (r * r / 2 + c);
  const Real D = PowersOfTwoLessOne[j + ExpTableSize / 2];
  const Real T = 1 + D;
  if (m < -DoubleScaleLimit || m > DoubleScaleLimit) {
    return withValue(std::ldexp(T + T * s, static_cast<int>(m)) - 1);
  }
  const std::uint64_t powerBits = static_cast<std::uint64_t>(m + 1023) << 52;
  double power;
  std::memcpy(&power, &powerBits, sizeof power);
  const double value = static_cast<double>(T) * power * (1 + (rd + (rd2 / 2 + c)));
  if (m == 0) return Exponential{D + T * s, value};
  const Real scaled = T * power;  // exact
  return Exponential{(scaled - 1) + scaled * s, value};
}

}  // namespace ivcurve::exact
