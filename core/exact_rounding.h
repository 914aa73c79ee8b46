#pragma once

// Where the rounding of an extended-precision value to double is settled: the
// gaps between a double and its neighbours, against which an uncertainty is
// held.

#include <cstdint>
#include <cstring>

namespace ivcurve::exact {

// The distances from a normal double to its neighbours below and above: one
// unit in its last place, or half of it toward zero from a power of two.
struct Gaps {
  double Below;
  double Above;
};

// The unit is 2^(exponent - 1075), built from its bits: a normal double
// above exponent 52, else the subnormal with the one bit exponent - 1.
[[gnu::always_inline]] inline Gaps GapsAround(double q) {
  constexpr int SignificandBits = 52;
  std::uint64_t bits;
  std::memcpy(&bits, &q, sizeof bits);
  const int exponent = static_cast<int>((bits >> SignificandBits) & 0x7ff);
  const std::uint64_t unitBits = exponent > SignificandBits
                                     ? static_cast<std::uint64_t>(exponent - SignificandBits) << SignificandBits
                                     : std::uint64_t{1} << (exponent - 1);
  double unit;
  std::memcpy(&unit, &unitBits, sizeof unit);
  const bool powerOfTwo = (bits & ((std::uint64_t{1} << SignificandBits) - 1)) == 0;
  const double towardZero = powerOfTwo ? unit / 2 : unit;
  return q > 0 ? Gaps{towardZero, unit} : Gaps{unit, towardZero};
}

}  // namespace ivcurve::exact
