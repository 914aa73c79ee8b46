// The certified points on four lanes: built with AVX2 and fused multiply-add
// (and without contraction), called only where the processor has both.

#include <immintrin.h>

#include "core/exact_points_kernel.h"

namespace ivcurve::exact::points {
namespace {

// The lanes of scalar_lanes.h on Parts vectors of 256 bits taken together:
// one vector alone would leave the processor waiting on each step's latency,
// as every step of a point depends on the one before; with several, each
// operation issues once per part, and the parts' chains overlap. Internal to
// this file, so that nothing built for these instructions is shared with the
// rest.
template <int Parts>
struct Pack {
  // Lane i of the whole is element i % 4 of P[i / 4], the order in which Each fills the lanes and
  // Store writes them out.
  __m256d P[Parts];
};
// Shares Pack's layout but is a type of its own, so a comparison's result cannot slip in where a
// number is expected. Each 64-bit lane is all ones where the comparison held and all zeros where
// it did not.
template <int Parts>
struct Mask {
  __m256d P[Parts];
};

// Builds a result part by part from f(k). Parts never mix here, so what a lane computes does not
// depend on how many parts run beside it.
template <int Parts, class F>
[[gnu::always_inline]] inline Pack<Parts> ByParts(F f) {
  Pack<Parts> r;
#pragma GCC unroll 16
  for (int k = 0; k < Parts; ++k) r.P[k] = f(k);
  return r;
}
template <int Parts, class F>
[[gnu::always_inline]] inline Mask<Parts> MaskByParts(F f) {
  Mask<Parts> r;
#pragma GCC unroll 16
  for (int k = 0; k < Parts; ++k) r.P[k] = f(k);
  return r;
}
template <int Parts>
[[gnu::always_inline]] inline Pack<Parts> SplatTo(double x) {
  return ByParts<Parts>([&](int) { return _mm256_set1_pd(x); });
}

// Each operator is one IEEE operation per lane, rounded on its own. The compiler may fuse even
// intrinsics when contraction is allowed, which would change last bits against the scalar
// instance; fusing is asked for by name, through Fma.
template <int N>
[[gnu::always_inline]] inline Pack<N> operator+(Pack<N> a, Pack<N> b) { return ByParts<N>([&](int k) { return _mm256_add_pd(a.P[k], b.P[k]); }); }
template <int N>
[[gnu::always_inline]] inline Pack<N> operator-(Pack<N> a, Pack<N> b) { return ByParts<N>([&](int k) { return _mm256_sub_pd(a.P[k], b.P[k]); }); }
template <int N>
[[gnu::always_inline]] inline Pack<N> operator*(Pack<N> a, Pack<N> b) { return ByParts<N>([&](int k) { return _mm256_mul_pd(a.P[k], b.P[k]); }); }
template <int N>
[[gnu::always_inline]] inline Pack<N> operator/(Pack<N> a, Pack<N> b) { return ByParts<N>([&](int k) { return _mm256_div_pd(a.P[k], b.P[k]); }); }
// Flips the sign bit instead of subtracting from zero: 0 - a would turn +0 into +0, where negation
// gives -0.
template <int N>
[[gnu::always_inline]] inline Pack<N> operator-(Pack<N> a) { return ByParts<N>([&](int k) { return _mm256_xor_pd(a.P[k], _mm256_set1_pd(-0.0)); }); }
// Template deduction does not convert a double to a Pack, so a scalar on either side needs its own
// overload, which repeats it across the lanes.
template <int N>
[[gnu::always_inline]] inline Pack<N> operator+(Pack<N> a, double b) { return a + SplatTo<N>(b); }
template <int N>
[[gnu::always_inline]] inline Pack<N> operator-(Pack<N> a, double b) { return a - SplatTo<N>(b); }
template <int N>
[[gnu::always_inline]] inline Pack<N> operator*(Pack<N> a, double b) { return a * SplatTo<N>(b); }
template <int N>
[[gnu::always_inline]] inline Pack<N> operator/(Pack<N> a, double b) { return a / SplatTo<N>(b); }
template <int N>
[[gnu::always_inline]] inline Pack<N> operator+(double a, Pack<N> b) { return SplatTo<N>(a) + b; }
template <int N>
[[gnu::always_inline]] inline Pack<N> operator-(double a, Pack<N> b) { return SplatTo<N>(a) - b; }
template <int N>
[[gnu::always_inline]] inline Pack<N> operator*(double a, Pack<N> b) { return SplatTo<N>(a) * b; }
template <int N>
[[gnu::always_inline]] inline Pack<N> operator/(double a, Pack<N> b) { return SplatTo<N>(a) / b; }

// The predicate is a template parameter because the instruction takes it as a compile-time
// constant. The ordered predicates used below are false wherever an operand is NaN, equality
// included, so a NaN lane fails every test.
template <int N, int Predicate>
[[gnu::always_inline]] inline Mask<N> Compare(Pack<N> a, Pack<N> b) {
  return MaskByParts<N>([&](int k) { return _mm256_cmp_pd(a.P[k], b.P[k], Predicate); });
}
template <int N>
[[gnu::always_inline]] inline Mask<N> operator<(Pack<N> a, Pack<N> b) { return Compare<N, _CMP_LT_OQ>(a, b); }
template <int N>
[[gnu::always_inline]] inline Mask<N> operator>(Pack<N> a, Pack<N> b) { return Compare<N, _CMP_GT_OQ>(a, b); }
template <int N>
[[gnu::always_inline]] inline Mask<N> operator<=(Pack<N> a, Pack<N> b) { return Compare<N, _CMP_LE_OQ>(a, b); }
template <int N>
[[gnu::always_inline]] inline Mask<N> operator>=(Pack<N> a, Pack<N> b) { return Compare<N, _CMP_GE_OQ>(a, b); }
template <int N>
[[gnu::always_inline]] inline Mask<N> operator==(Pack<N> a, Pack<N> b) { return Compare<N, _CMP_EQ_OQ>(a, b); }
template <int N>
[[gnu::always_inline]] inline Mask<N> operator<(Pack<N> a, double b) { return a < SplatTo<N>(b); }
template <int N>
[[gnu::always_inline]] inline Mask<N> operator>(Pack<N> a, double b) { return a > SplatTo<N>(b); }
template <int N>
[[gnu::always_inline]] inline Mask<N> operator<=(Pack<N> a, double b) { return a <= SplatTo<N>(b); }
template <int N>
[[gnu::always_inline]] inline Mask<N> operator>=(Pack<N> a, double b) { return a >= SplatTo<N>(b); }
template <int N>
[[gnu::always_inline]] inline Mask<N> operator==(Pack<N> a, double b) { return a == SplatTo<N>(b); }

// The 64-bit integers of each part as a Pack's bits, through f.
template <int N, class F>
[[gnu::always_inline]] inline Pack<N> OnBits(Pack<N> a, F f) {
  return ByParts<N>([&](int k) { return _mm256_castsi256_pd(f(_mm256_castpd_si256(a.P[k]))); });
}

template <int Parts>
struct VectorLanes {
  using D = Pack<Parts>;
  using M = Mask<Parts>;
  // 16 lanes for WideLanes, 4 for NarrowLanes.
  static constexpr int Width = 4 * Parts;
  static constexpr long long MagicBits = 0x4338000000000000;  // the bits of 1.5 * 2^52
  static constexpr double Magic = 0x1.8p52;

  [[gnu::always_inline]] static D Splat(double x) { return SplatTo<Parts>(x); }
  template <class F>
  [[gnu::always_inline]] static D Each(F f) {
    // The first argument of setr lands in the lowest lane, so f(i) ends up in lane i. The order in
    // which the four calls run is unspecified, so f must not depend on it.
    return ByParts<Parts>([&](int k) { return _mm256_setr_pd(f(4 * k), f(4 * k + 1), f(4 * k + 2), f(4 * k + 3)); });
  }
  [[gnu::always_inline]] static void Store(D x, double* to) {
#pragma GCC unroll 16
    // Needs no alignment, but writes all Width doubles, so the target must have room for them.
    for (int k = 0; k < Parts; ++k) _mm256_storeu_pd(to + 4 * k, x.P[k]);
  }
  [[gnu::always_inline]] static D Fma(D a, D b, D c) { return ByParts<Parts>([&](int k) { return _mm256_fmadd_pd(a.P[k], b.P[k], c.P[k]); }); }
  [[gnu::always_inline]] static D Select(M m, D a, D b) {
    // blendv takes its second operand where the mask's sign bit is set, hence b before a.
    return ByParts<Parts>([&](int k) { return _mm256_blendv_pd(b.P[k], a.P[k], m.P[k]); });
  }
  [[gnu::always_inline]] static M And(M a, M b) { return MaskByParts<Parts>([&](int k) { return _mm256_and_pd(a.P[k], b.P[k]); }); }
  [[gnu::always_inline]] static D Abs(D x) { return ByParts<Parts>([&](int k) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x.P[k]); }); }
  // Not symmetric: where either operand is NaN, or both are zeros, the instruction returns the
  // second, b.
  [[gnu::always_inline]] static D Min(D a, D b) { return ByParts<Parts>([&](int k) { return _mm256_min_pd(a.P[k], b.P[k]); }); }
  [[gnu::always_inline]] static D Nearest(D x) {
    // Ties go to the even neighbour (2.5 to 2, 3.5 to 4), whatever rounding mode is set.
    return ByParts<Parts>([&](int k) { return _mm256_round_pd(x.P[k], _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); });
  }
  [[gnu::always_inline]] static D Floor(D x) { return ByParts<Parts>([&](int k) { return _mm256_floor_pd(x.P[k]); }); }
  // A whole number below 2^51 in magnitude, as a 64-bit integer: added to
  // 1.5 * 2^52 it sits in the low bits.
  [[gnu::always_inline]] static __m256i Whole(__m256d k) {
    // Doubles from 2^52 to 2^53 are spaced by 1, so adding k moves the bit pattern by exactly k,
    // and subtracting the pattern of Magic leaves k. The extra half of 2^52 keeps negative k in
    // that range: -1 gives 0x4337ffffffffffff, less MagicBits is -1.
    return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(k, _mm256_set1_pd(Magic))), _mm256_set1_epi64x(MagicBits));
  }
  // Writes k + 1023 straight into the exponent field: k = 3 gives 1026, the double 8. Exact for
  // whole k from -1022 to 1023; -1023 gives 0 and 1024 infinity, and beyond those the sum spills
  // into the sign bit.
  [[gnu::always_inline]] static D Power2(D k) {
    return ByParts<Parts>([&](int p) {
      return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_add_epi64(Whole(k.P[p]), _mm256_set1_epi64x(1023)), 52));
    });
  }
  // Reads table[index] in each lane, 8 being the bytes per double. The index must be whole and
  // within the table, as nothing here checks it.
  [[gnu::always_inline]] static D Lookup(const double* table, D index) {
    return ByParts<Parts>([&](int k) { return _mm256_i64gather_pd(table, Whole(index.P[k]), 8); });
  }
  // The exponent with its bias still on, as a double: 1023 for 1, 1026 for 8, 0 for zero and
  // subnormals, 2047 for infinity and NaN. AVX2 has no conversion from 64-bit integers to double,
  // so the field is set into the low bits of 2^52.
  [[gnu::always_inline]] static D ExponentField(D x) {
    const D field = OnBits(x, [](__m256i b) {
      return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi64(b, 52), _mm256_set1_epi64x(0x7ff)),
                             _mm256_set1_epi64x(0x4330000000000000));
    });
    // Exact, since both operands are whole and the field is at most 2047.
    return field - 0x1p52;
  }
  // Keeps sign and fraction and sets the exponent to that of 1: 12 = 1.5 * 2^3 gives 1.5, and -12
  // gives -1.5. For normal x, Significand(x) * 2^(ExponentField(x) - 1023) is x; a zero gives 1
  // with its sign.
  [[gnu::always_inline]] static D Significand(D x) {
    return OnBits(x, [](__m256i b) {
      return _mm256_or_si256(_mm256_and_si256(b, _mm256_set1_epi64x(static_cast<long long>(0x800fffffffffffffULL))),
                             _mm256_set1_epi64x(0x3ff0000000000000));
    });
  }
};

// Many lanes for many points; one vector for a lone point, whose lanes past
// the first only repeat it.
using WideLanes = VectorLanes<4>;
using NarrowLanes = VectorLanes<1>;

}  // namespace

void CertifyCurrentsOnVectors(const FastCell* const* cells, const double* voltages, std::size_t count,
                              CertifiedPoint* out) {
  // Up to 4 points fit one vector; from 5 on the 16 lanes run. Either width does the same
  // operations in a lane, so the choice affects speed, not results.
  if (count <= NarrowLanes::Width) {
    return SolveLanes<NarrowLanes>(cells, voltages, count, out,
                                   [](const auto& c, auto V) { return CurrentLanes<NarrowLanes>(c, V); });
  }
  SolveLanes<WideLanes>(cells, voltages, count, out,
                        [](const auto& c, auto V) { return CurrentLanes<WideLanes>(c, V); });
}

// The counterpart for currents, with the same choice of width; only the function solved in the
// lanes differs.
void CertifyVoltagesOnVectors(const FastCell* const* cells, const double* currents, std::size_t count,
                              CertifiedPoint* out) {
  if (count <= NarrowLanes::Width) {
    return SolveLanes<NarrowLanes>(cells, currents, count, out,
                                   [](const auto& c, auto I) { return VoltageLanes<NarrowLanes>(c, I); });
  }
  SolveLanes<WideLanes>(cells, currents, count, out,
                        [](const auto& c, auto I) { return VoltageLanes<WideLanes>(c, I); });
}

}  // namespace ivcurve::exact::points
