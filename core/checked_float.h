#pragma once

// Extended-precision arithmetic that stops at the first floating-point fault.
//
// Every intermediate step of an expression is carried in the x87 80-bit format
// (64-bit significand) and only narrowed to double where a double is stored.
// The hardware runs with all exceptions masked; instead each operation that can
// fault checks its operands and result and raises the matching error object:
//   0/0, inf/inf, 0*inf, inf-inf, any NaN result  -> EInvalidOp
//   finite non-zero / 0                            -> EZeroDivide
//   finite operands giving an infinite result,
//   or a finite value too large for a double when
//   it is stored as a double                       -> EOverflow
// Underflow, denormal operands and inexact results stay silent.

#include <cfloat>
#include <cmath>

#include "core/errors.h"

namespace ivcurve {

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "long double must be the x87 80-bit extended format");

class Extended {
 public:
  constexpr Extended(long double value) : value_(value) {}  // NOLINT: implicit by design
  constexpr Extended(double value) : value_(value) {}       // NOLINT
  constexpr Extended(int value) : value_(value) {}          // NOLINT

  constexpr long double Value() const { return value_; }

  friend Extended operator+(Extended a, Extended b) { return Checked(a.value_ + b.value_, a, b); }
  friend Extended operator-(Extended a, Extended b) { return Checked(a.value_ - b.value_, a, b); }
  friend Extended operator*(Extended a, Extended b) { return Checked(a.value_ * b.value_, a, b); }
  friend Extended operator/(Extended a, Extended b) {
    if (b.value_ == 0 && !std::isinf(a.value_)) {
      if (a.value_ == 0 || std::isnan(a.value_)) throw EInvalidOp();
      throw EZeroDivide();
    }
    return Checked(a.value_ / b.value_, a, b);
  }
  friend Extended operator-(Extended a) { return Extended(-a.value_); }

  // Ordered comparisons fault on a NaN operand, as the x87 compare does.
  friend bool operator<(Extended a, Extended b) {
    Ordered(a, b);
    return a.value_ < b.value_;
  }
  friend bool operator>(Extended a, Extended b) {
    Ordered(a, b);
    return a.value_ > b.value_;
  }
  friend bool operator<=(Extended a, Extended b) {
    Ordered(a, b);
    return a.value_ <= b.value_;
  }
  friend bool operator>=(Extended a, Extended b) {
    Ordered(a, b);
    return a.value_ >= b.value_;
  }

 private:
  static Extended Checked(long double result, Extended a, Extended b) {
    if (std::isnan(result)) throw EInvalidOp();
    if (std::isinf(result) && std::isfinite(a.value_) && std::isfinite(b.value_)) throw EOverflow();
    return Extended(result);
  }
  static void Ordered(Extended a, Extended b) {
    if (std::isnan(a.value_) || std::isnan(b.value_)) throw EInvalidOp();
  }

  long double value_;
};

// Stores an extended value into a double, rounding to nearest.
inline double ToDouble(Extended x) {
  const double stored = static_cast<double>(x.Value());
  if (std::isinf(stored) && std::isfinite(x.Value())) throw EOverflow();
  return stored;
}

}  // namespace ivcurve
