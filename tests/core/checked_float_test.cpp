#include "core/checked_float.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <limits>
#include <string>

#include "core/errors.h"
#include "support/expect_error.h"

namespace ivcurve {
namespace {

constexpr long double Inf = std::numeric_limits<long double>::infinity();
// Finite, so doubling it creates a new infinity and faults, while an operand that is already
// infinite may pass through without error.
constexpr long double LargeExtended = LDBL_MAX;

struct FaultCase {
  const char* Name;
  // Deferred so that the exception is thrown inside the expectation that checks it, not while the
  // table is being built.
  std::function<void()> operation;
  enum { None, InvalidOp, ZeroDivide, Overflow } fault;
};

// Dividing a finite nonzero value by zero is ZeroDivide, but 0/0 is InvalidOp and inf/0 is no
// fault. Underflow on storing is silent too: 1e-320 becomes subnormal and 1e-400 becomes 0.
TEST(Extended, EachFaultingOperationRaisesItsError) {
  const FaultCase cases[] = {
      {"0/0", [] { Extended(0) / Extended(0); }, FaultCase::InvalidOp},
      {"1/0", [] { Extended(1) / Extended(0); }, FaultCase::ZeroDivide},
      {"-1/-0", [] { Extended(-1) / Extended(-0.0); }, FaultCase::ZeroDivide},
      {"inf/0", [] { Extended(Inf) / Extended(0); }, FaultCase::None},
      {"inf/inf", [] { Extended(Inf) / Extended(Inf); }, FaultCase::InvalidOp},
      {"0*inf", [] { Extended(0) * Extended(Inf); }, FaultCase::InvalidOp},
      {"inf-inf", [] { Extended(Inf) - Extended(Inf); }, FaultCase::InvalidOp},
      {"inf+-inf", [] { Extended(Inf) + Extended(-Inf); }, FaultCase::InvalidOp},
      {"inf+inf", [] { Extended(Inf) + Extended(Inf); }, FaultCase::None},
      {"inf-1", [] { Extended(Inf) - Extended(1); }, FaultCase::None},
      {"max*2", [] { Extended(LargeExtended) * Extended(2); }, FaultCase::Overflow},
      {"max+max", [] { Extended(LargeExtended) + Extended(LargeExtended); }, FaultCase::Overflow},
      {"1/tiny", [] { Extended(1) / Extended(LDBL_TRUE_MIN); }, FaultCase::Overflow},
      {"store 1e309", [] { ToDouble(Extended(1e308) * Extended(10)); }, FaultCase::Overflow},
      {"store -1e309", [] { ToDouble(Extended(-1e308) * Extended(10)); }, FaultCase::Overflow},
      {"store inf", [] { ToDouble(Extended(Inf)); }, FaultCase::None},
      {"store 1e-320", [] { ToDouble(Extended(1e-300) / Extended(1e20)); }, FaultCase::None},
      {"store 1e-400", [] { ToDouble(Extended(1e-300) / Extended(1e100)); }, FaultCase::None},
      {"NaN compare", [] { (void)(Extended(std::nanl("")) > Extended(0)); }, FaultCase::InvalidOp},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.Name);
    switch (c.fault) {
      case FaultCase::None: EXPECT_NO_THROW(c.operation()); break;
      case FaultCase::InvalidOp: EXPECT_ERROR(c.operation(), EInvalidOp, "不正な浮動小数点数演算命令"); break;
      case FaultCase::ZeroDivide: EXPECT_ERROR(c.operation(), EZeroDivide, "0 による浮動小数点数除算"); break;
      case FaultCase::Overflow: EXPECT_ERROR(c.operation(), EOverflow, "浮動小数点数のオーバーフロー"); break;
    }
  }
}

TEST(Extended, CarriesTheWiderFormatUntilStored) {
  // 1e308 * 10 / 100 overflows a double in the middle but not the extended format.
  EXPECT_EQ(ToDouble(Extended(1e308) * 10 / 100), 1e307);
  // 2^53 + 1 is not a double; in extended it is, and survives until stored.
  const Extended wide = Extended(9007199254740992.0) + 1;
  EXPECT_EQ(wide.Value(), 9007199254740993.0L);
  // Had the addition rounded to 2^53, subtracting 1 would give 9007199254740991, so this also
  // detects an early loss of the last bit.
  EXPECT_EQ(ToDouble(wide - 1), 9007199254740992.0);
}

// The factor needs its L suffix: 1 + 1e-17 is exactly 1 in double, and the product would never
// leave DBL_MAX.
TEST(Extended, StoringRoundsToNearestAndKeepsTheLargestDouble) {
  EXPECT_EQ(ToDouble(Extended(DBL_MAX)), DBL_MAX);
  // Just above DBL_MAX but below the halfway point to 2^1024 still rounds to DBL_MAX.
  EXPECT_EQ(ToDouble(Extended(DBL_MAX) * (1 + 1e-17L)), DBL_MAX);
}

TEST(Extended, MathErrorsShareTheirBaseClass) {
  // EXPECT_THROW accepts derived types, so these two lines check that handlers for the base
  // classes catch the specific errors.
  EXPECT_THROW(Extended(1) / Extended(0), EMathError);
  EXPECT_THROW(Extended(0) / Extended(0), Exception);
}

}  // namespace
}  // namespace ivcurve
