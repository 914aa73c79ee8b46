// The extended Newton step that finishes a root from an estimate: it gives
// the root to extended precision from a close estimate, and gives up,
// leaving the caller's bracket to decide, wherever its error bound does not
// hold or does not settle.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/exact_polish.h"

namespace ivcurve::exact {
namespace {

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

// x^2 - 2, rising for x > 0, whose second derivative is 2 everywhere.
Polishing SquareLessTwo(Real x) { return Polishing{x * x - 2, 2 * x, 2}; }

TEST(PolishedRoot, FinishesAGoodEstimateAndGivesUpOnTheRest) {
  const Real root = std::sqrt(Real{2});
  const struct {
    const char* Name;
    Real Estimate;
    double Reach;
    bool Settles;
  } cases[] = {
      {"estimate rounded to double", std::sqrt(2.0), 1, true},
      {"estimate within 1e-9", 1.414213562, 1, true},
      {"estimate within 1e-2: three steps leave the bound above the tolerance", 1.4, 1, false},
      {"step beyond the reach of the curvature bound", 1.414213562, 1e-12, false},
      {"bound too wide for a root near the point", 0.01, 1e6, false},
      {"estimate not a number", NotANumber, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::optional<Real> polished = PolishedRoot(SquareLessTwo, c.Reach, c.Estimate);
    ASSERT_EQ(polished.has_value(), c.Settles);
    // Within a unit or two of the extended format: the rounding of x*x - 2.
    if (polished) EXPECT_LE(std::fabs(*polished - root), 2 * std::numeric_limits<Real>::epsilon() * root);
  }
}

}  // namespace
}  // namespace ivcurve::exact
