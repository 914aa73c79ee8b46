// The exact solver's noise bound takes ExtendedExpm1 to be within
// Expm1Roundoffs * u * (e^x + 1) of e^x - 1, its results near zero current
// rest on its relative accuracy near x = 0, and its steps on e^x in double.
// This checks all three against quadruple precision (113-bit significand)
// over the whole range the table serves: evenly spread and random exponents
// in extended precision, each side of the points where the table index or the
// power of two changes, and the neighbourhood of zero.

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/exact_exp.h"

namespace ivcurve {
namespace {

using exact::Real;
using Quad = __float128;

constexpr int EvenlySpread = 200'000;
constexpr int RandomExponents = 200'000;
constexpr std::uint32_t Seed = 16;
constexpr Real Range = 11000;  // the table's range; beyond it the library's expm1l serves
constexpr Quad UnitRoundoff = std::numeric_limits<Real>::epsilon() / 2;
const Real TableStep = std::log(2.0L) / 64;

// Exponents in extended precision: a double and an offset far below its last
// place, so that all 64 bits of the significand vary.
std::vector<Real> Exponents() {
  std::mt19937_64 random(Seed);
  std::uniform_real_distribution<double> belowLastPlace(-0x1p-53, 0x1p-53);
  const auto extended = [&](double x) { return x + x * static_cast<Real>(belowLastPlace(random)); };
  std::vector<Real> exponents = {0.0L, -0.0L, 1e-4000L, -1e-4000L, 0x1p-70L, Range, -Range};
  for (int i = 0; i <= EvenlySpread; ++i) exponents.push_back(extended(-Range + 2 * Range * i / EvenlySpread));
  // Where the table index changes, and where the power of two does.
  for (int n = -200; n <= 200; ++n) {
    const Real boundary = (n + 0.5L) * TableStep;
    for (const Real x : {boundary, std::nextafter(boundary, Range), std::nextafter(boundary, -Range)}) {
      exponents.push_back(x);
    }
  }
  std::uniform_real_distribution<double> anywhere(-Range, Range);
  std::uniform_real_distribution<double> nearZero(-2, 2);
  for (int i = 0; i < RandomExponents; ++i) {
    exponents.push_back(extended(anywhere(random)));
    exponents.push_back(extended(std::ldexp(nearZero(random), -static_cast<int>(random() % 64))));
  }
  return exponents;
}

TEST(ExtendedExpm1, StaysWithinTheBoundOfTheNoise) {
  Quad worst = 0;
  Real worstAt = 0;
  for (const Real x : Exponents()) {
    const Quad exact = expm1q(static_cast<Quad>(x));
    const Quad error = fabsq(static_cast<Quad>(exact::ExtendedExpm1(x).LessOne) - exact) / (UnitRoundoff * (exact + 2));
    if (!(error <= worst)) {
      worst = error;
      worstAt = x;
    }
  }
  EXPECT_LE(static_cast<double>(worst), exact::Expm1Roundoffs) << "at x = " << static_cast<double>(worstAt);
}

TEST(ExtendedExpm1, IsRelativelyAccurateNearZero) {
  constexpr double RelativeRoundoffs = 2;
  Quad worst = 0;
  Real worstAt = 0;
  for (const Real x : Exponents()) {
    if (!(std::fabs(x) <= TableStep / 2) || x == 0) continue;
    const Quad exact = expm1q(static_cast<Quad>(x));
    const Quad error =
        fabsq(static_cast<Quad>(exact::ExtendedExpm1(x).LessOne) - exact) / (UnitRoundoff * fabsq(exact));
    if (!(error <= worst)) {
      worst = error;
      worstAt = x;
    }
  }
  EXPECT_LE(static_cast<double>(worst), RelativeRoundoffs) << "at x = " << static_cast<double>(worstAt);
  EXPECT_EQ(exact::ExtendedExpm1(0.0L).LessOne, 0.0L);
}

TEST(ExtendedExpm1, ValueIsEToTheXInDouble) {
  const Quad bound = exact::ValueRoundoffs * 0x1p-53;
  Quad worst = 0;
  Real worstAt = 0;
  for (const Real x : Exponents()) {
    if (!(std::fabs(x) <= exact::ValueRange)) continue;
    const Quad exact = expq(static_cast<Quad>(x));
    const Quad error = fabsq(static_cast<Quad>(exact::ExtendedExpm1(x).Value) - exact) / exact;
    if (!(error <= worst)) {
      worst = error;
      worstAt = x;
    }
  }
  EXPECT_LE(static_cast<double>(worst / bound), 1) << "at x = " << static_cast<double>(worstAt);
}

TEST(ExtendedExpm1, HandsInfinitiesAndNotANumberToTheLibrary) {
  const Real infinity = std::numeric_limits<Real>::infinity();
  EXPECT_EQ(exact::ExtendedExpm1(infinity).LessOne, infinity);
  EXPECT_EQ(exact::ExtendedExpm1(-infinity).LessOne, -1);
  EXPECT_EQ(exact::ExtendedExpm1(12000).LessOne, infinity);
  EXPECT_TRUE(std::isnan(exact::ExtendedExpm1(std::numeric_limits<Real>::quiet_NaN()).LessOne));
}

}  // namespace
}  // namespace ivcurve
