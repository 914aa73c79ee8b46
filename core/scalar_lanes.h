#pragma once

// The lanes of one double: the portable instance of the operations that the
// certified points (exact_points.h) are written in, so that the same steps run
// on one double here and on a vector of them where the processor has one
// (exact_points_avx2.cpp). A lane type L gives the number type D, the mask
// type M of its comparisons, Width, and the functions below.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ivcurve::exact {

struct ScalarLanes {
  using D = double;
  using M = bool;
  static constexpr int Width = 1;

  static std::uint64_t Bits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
  }
  static double FromBits(std::uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
  }

  static D Splat(double x) { return x; }
  // The value of f(lane) in each lane.
  template <class F>
  static D Each(F f) {
    return f(0);
  }
  static void Store(D x, double* to) { *to = x; }
  static D Fma(D a, D b, D c) { return std::fma(a, b, c); }
  static D Select(M m, D a, D b) { return m ? a : b; }
  static M And(M a, M b) { return a && b; }
  static D Abs(D x) { return std::fabs(x); }
  static D Min(D a, D b) { return a < b ? a : b; }
  static D Nearest(D x) { return std::nearbyint(x); }
  static D Floor(D x) { return std::floor(x); }
  // 2^k for a whole k from -1022 to 1023.
  static D Power2(D k) { return FromBits(static_cast<std::uint64_t>(static_cast<std::int64_t>(k) + 1023) << 52); }
  // table[index] for a whole index within the table.
  static D Lookup(const double* table, D index) { return table[static_cast<std::int64_t>(index)]; }
  // The exponent field of x as a whole number (0 to 2047), and x with its
  // exponent field replaced by that of 1: its significand in [1, 2).
  static D ExponentField(D x) { return static_cast<double>(Bits(x) >> 52 & 0x7ff); }
  static D Significand(D x) {
    return FromBits((Bits(x) & 0x800fffffffffffff) | 0x3ff0000000000000);
  }
};

}  // namespace ivcurve::exact
