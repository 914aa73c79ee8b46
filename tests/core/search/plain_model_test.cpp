// The scan's plain evaluation of the model against the checked one: the same
// bits where the checked one gives a value, the same error where it raises,
// for ordinary cells along their curves and for cells whose arithmetic faults
// or overflows at some step.

#include "core/search/plain_model.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <typeinfo>

#include "core/errors.h"
#include "support/default_cell.h"

namespace ivcurve {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

// A result as bits, or the class of the error raised.
template <typename Evaluation>
std::string Outcome(Evaluation evaluate) {
  try {
    const double value = evaluate();
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return std::to_string(bits);
  } catch (const std::exception& error) {
    return typeid(error).name();
  }
}

void ExpectSameAsChecked(const CellParameters& cell, double V, double I, long double exponential) {
  SCOPED_TRACE(testing::Message() << "V=" << V << " I=" << I << " exponential=" << exponential);
  EXPECT_EQ(Outcome([&] { return PlainJunctionExponent(cell, V, I); }),
            Outcome([&] { return JunctionExponent(cell, V, I); }));
  EXPECT_EQ(Outcome([&] { return PlainModelCurrentFrom(cell, V, I, exponential); }),
            Outcome([&] { return ModelCurrentFrom(cell, V, I, exponential); }));
}

CellParameters With(double CellParameters::*field, double value) {
  CellParameters cell = DefaultCell;
  cell.*field = value;
  return cell;
}

TEST(PlainModel, MatchesCheckedAlongCurves) {
  const CellParameters gaAsLike{0.5, 25e-3, 1, 50e3, 1, 300, 1e-19};
  CellParameters module = DefaultCell;
  module.Ns = 72;
  for (const CellParameters& cell : {DefaultCell, gaAsLike, module, With(&CellParameters::Jph, 0),
                                     With(&CellParameters::Rs, -1), With(&CellParameters::Rsh, -3)}) {
    for (double V = -0.2; V <= 60; V += 0.0137 * (1 + V * V)) {
      for (const double I : {-0.01, -4.9e-3, -1e-9, 0.0, 1e-6, 0.3}) {
        // The exponential as the scan computes it, and one a little off as the block proof bounds it.
        const long double exponential = GuardedExp(JunctionExponent(cell, V, I));
        ExpectSameAsChecked(cell, V, I, exponential);
        ExpectSameAsChecked(cell, V, I, exponential * (1 + 0x1p-57L));
      }
    }
  }
}

// Each cell raises, overflows or goes infinite at one of the points.
TEST(PlainModel, FaultsAsChecked) {
  const CellParameters cells[] = {
      With(&CellParameters::T, 0),        With(&CellParameters::T, Infinity),
      With(&CellParameters::n, 0),        With(&CellParameters::Rsh, 0),
      With(&CellParameters::Rsh, Infinity), With(&CellParameters::Rs, DBL_MAX),
      With(&CellParameters::Rs, Infinity), With(&CellParameters::Jo, 0),
      With(&CellParameters::Jo, DBL_MAX), With(&CellParameters::S, DBL_MAX),
      With(&CellParameters::Jph, DBL_MAX), With(&CellParameters::Jph, -DBL_MAX),
      With(&CellParameters::Rs, NotANumber), With(&CellParameters::T, DBL_MIN),
  };
  const long double exponentials[] = {0, 1, 2.5L, std::numeric_limits<long double>::infinity(), LDBL_MAX,
                                      NotANumber};
  for (const CellParameters& cell : cells) {
    for (const double V : {-0.2, 0.0, 0.45, DBL_MAX}) {
      for (const double I : {-DBL_MAX, -5e-3, 0.0, 1e300, Infinity}) {
        for (const long double exponential : exponentials) ExpectSameAsChecked(cell, V, I, exponential);
      }
    }
  }
}

}  // namespace
}  // namespace ivcurve
