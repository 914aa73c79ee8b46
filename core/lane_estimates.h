#pragma once

// e^x, log x and log(1 + x) in double on lanes (scalar_lanes.h), within a few
// units in the last place: the starts and Newton steps of the certified points
// (exact_points.h), which only steer where the certification looks. Without
// branches, so that every lane of a vector takes the same steps.

namespace ivcurve::exact::estimates {

constexpr double Ln2High = 0x1.62e42fee00000p-1;  // ln 2 to 33 bits: n*Ln2High exact for |n| < 2^20
constexpr double Ln2Low = 0x1.a39ef35793c76p-33;
constexpr double InverseLn2 = 0x1.71547652b82fep+0;
// e^x overflows beyond this and is below the smallest double beneath the other.
constexpr double ExpOverflow = 709.782712893384;
constexpr double ExpUnderflow = -745.2;

// e^x: x = n*ln2 + r with |r| <= ln2/2, e^r by its Taylor series to r^12/12!
// (the rest below 2e-16 of it), and 2^n in two halves so that each is normal.
template <class L>
[[gnu::always_inline]] inline typename L::D Exp(typename L::D x) {
  using D = typename L::D;
  // Within the range, NaN taken as 0 and given back at the end, so that the
  // power of two is always formed from a whole number.
  const D inRange = L::Select(x > ExpOverflow, L::Splat(ExpOverflow), L::Select(x < ExpUnderflow, L::Splat(ExpUnderflow), x));
  const D clamped = L::Select(x == x, inRange, L::Splat(0.0));
  const D n = L::Nearest(clamped * InverseLn2);
  const D r = L::Fma(-n, L::Splat(Ln2Low), L::Fma(-n, L::Splat(Ln2High), clamped));
  D p = L::Splat(1.0 / 479001600);
  constexpr double Coefficients[] = {1.0 / 39916800, 1.0 / 3628800, 1.0 / 362880, 1.0 / 40320, 1.0 / 5040, 1.0 / 720,
                                     1.0 / 120,      1.0 / 24,      1.0 / 6,      1.0 / 2,     1.0,        1.0};
  for (const double c : Coefficients) p = L::Fma(p, r, L::Splat(c));
  const D half = L::Floor(n * 0.5);
  const D e = p * L::Power2(half) * L::Power2(n - half);
  // Beyond the range: infinity above, zero below, NaN kept.
  const D limited = L::Select(x > ExpOverflow, L::Splat(1.0 / 0.0), L::Select(x < ExpUnderflow, L::Splat(0.0), e));
  return L::Select(x == x, limited, x);
}

// log x for a normal positive x: x = 2^e * m with m in [sqrt(1/2), sqrt(2)),
// log m = 2*atanh(f), f = (m - 1)/(m + 1), |f| < 0.172, by its series to f^21.
// Zero, subnormals, negatives and NaN give no meaningful value.
template <class L>
[[gnu::always_inline]] inline typename L::D Log(typename L::D x) {
  using D = typename L::D;
  constexpr double Sqrt2 = 1.4142135623730951;
  const D significand = L::Significand(x);
  const auto high = significand > Sqrt2;
  const D m = L::Select(high, significand * 0.5, significand);
  const D e = L::ExponentField(x) - 1023 + L::Select(high, L::Splat(1.0), L::Splat(0.0));
  const D f = (m - 1) / (m + 1);
  const D s = f * f;
  D p = L::Splat(1.0 / 21);
  constexpr double Coefficients[] = {1.0 / 19, 1.0 / 17, 1.0 / 15, 1.0 / 13, 1.0 / 11,
                                     1.0 / 9,  1.0 / 7,  1.0 / 5,  1.0 / 3,  1.0};
  for (const double c : Coefficients) p = L::Fma(p, s, L::Splat(c));
  return L::Fma(e, L::Splat(Ln2High), L::Fma(e, L::Splat(Ln2Low), 2 * f * p));
}

// log(1 + x) for x > -1: the logarithm of the rounded sum u = 1 + x, scaled by
// x/(u - 1) to undo that rounding; x itself where u rounds to 1.
template <class L>
[[gnu::always_inline]] inline typename L::D Log1p(typename L::D x) {
  const typename L::D u = 1 + x;
  const auto exact = u == 1;
  return L::Select(exact, x, Log<L>(L::Select(exact, L::Splat(2.0), u)) * (x / L::Select(exact, L::Splat(1.0), u - 1)));
}

}  // namespace ivcurve::exact::estimates
