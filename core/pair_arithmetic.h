#pragma once

// Double-double arithmetic ("pairs"): a number held as the unevaluated sum
// Hi + Lo of two doubles, |Lo| <= u*|Hi| with u = 2^-53, carrying about 106
// bits. Written once for any lane type L (exact_lanes.h), so that the same
// steps run on one double or on a vector of them. The error bounds are those
// proven by Joldes, Muller and Popescu, "Tight and rigorous error bounds for
// basic building blocks of double-word arithmetic" (ACM TOMS 44, 2017), in
// units of u^2 = 2^-106 relative to the exact result; every operation needs
// round-to-nearest doubles, a correctly rounded fused multiply-add, and
// operands far from overflow and underflow.

namespace ivcurve::exact {

template <class L>
struct PairOf {
  typename L::D Hi;
  typename L::D Lo;
};

// a + b exactly, for any a and b (Knuth's TwoSum).
template <class L>
[[gnu::always_inline]] inline PairOf<L> TwoSum(typename L::D a, typename L::D b) {
  const auto s = a + b;
  const auto bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly, where |a| >= |b| or a is zero (Dekker's Fast2Sum).
template <class L>
[[gnu::always_inline]] inline PairOf<L> QuickTwoSum(typename L::D a, typename L::D b) {
  const auto s = a + b;
  return {s, b - (s - a)};
}

// a * b exactly (the fused multiply-add gives the product's rounding error).
template <class L>
[[gnu::always_inline]] inline PairOf<L> TwoProduct(typename L::D a, typename L::D b) {
  const auto p = a * b;
  return {p, L::Fma(a, b, -p)};
}

// x + y, within 3u^2 of the sum (AccurateDWPlusDW): also where x and y
// nearly cancel, so that the error stays relative to what is left.
template <class L>
[[gnu::always_inline]] inline PairOf<L> Add(PairOf<L> x, PairOf<L> y) {
  const PairOf<L> s = TwoSum<L>(x.Hi, y.Hi);
  const PairOf<L> t = TwoSum<L>(x.Lo, y.Lo);
  const PairOf<L> u = QuickTwoSum<L>(s.Hi, s.Lo + t.Hi);
  return QuickTwoSum<L>(u.Hi, u.Lo + t.Lo);
}

// x + y for a double y, within 2u^2 of the sum (DWPlusFP).
template <class L>
[[gnu::always_inline]] inline PairOf<L> Add(PairOf<L> x, typename L::D y) {
  const PairOf<L> s = TwoSum<L>(x.Hi, y);
  return QuickTwoSum<L>(s.Hi, s.Lo + x.Lo);
}

// x * y, within 4u^2 of the product (DWTimesDW3).
template <class L>
[[gnu::always_inline]] inline PairOf<L> Multiply(PairOf<L> x, PairOf<L> y) {
  const PairOf<L> p = TwoProduct<L>(x.Hi, y.Hi);
  const auto cross = L::Fma(x.Lo, y.Hi, x.Hi * y.Lo);
  return QuickTwoSum<L>(p.Hi, p.Lo + cross);
}

// x * y for a double y, within 2u^2 of the product (DWTimesFP3).
template <class L>
[[gnu::always_inline]] inline PairOf<L> Multiply(PairOf<L> x, typename L::D y) {
  const PairOf<L> p = TwoProduct<L>(x.Hi, y);
  return QuickTwoSum<L>(p.Hi, L::Fma(x.Lo, y, p.Lo));
}

}  // namespace ivcurve::exact
