// The general cell's junction voltage from a close start against 60-digit
// roots (data/junction_voltage_reference.py), from every kind of start: its
// own estimate, a neighbour's solution, a start far across the domain and one
// outside it; and against the bracketed search it falls back on.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "core/errors.h"
#include "core/exact_general.h"
#include "core/exact_junction_voltage.h"

namespace ivcurve {
namespace {

using exact::Real;

// The root to a few units of the extended format, which resolves it to
// 2^-61 relative; the absolute term serves the root at 0.
constexpr Real RelativeTolerance = 0x1p-58L;
constexpr Real AbsoluteTolerance = 1e-30L;
// A few roundings of a double, relative.
constexpr Real DoubleRounding = 1e-15L;

// PVMismatch's cell at a quarter sun in the equation's terms, and the same
// without breakdown, as the reference script gives them.
exact::Cell ShadedCell(bool breakdown) {
  exact::Cell c{1.5770720194929704, 2.28618816125344e-11, 0, 0.0998775, 0.025693};
  c.I02 = 1.117455042372326e-06;
  c.Vt2 = 0.051386;
  c.Abr = breakdown ? 1.036748445065697e-4 : 0;
  c.NsVbr = -5.527260068445654;
  c.Mbr = 3.284628553041425;
  return c;
}

struct ReferenceRoot {
  const char* Cell;
  double I;
  Real D;
};

// Forward beyond open circuit, at it, delivering, at the photocurrent (d = 0),
// in reverse toward and deep into breakdown, and the shunt alone in reverse.
constexpr ReferenceRoot References[] = {
    {"shaded", 5.0, 0.675295883991467932823994503841L},
    {"shaded", 0.0, 0.635294752123575418000965989027L},
    {"shaded", -1.0, 0.604237358327899845221095164473L},
    {"shaded", -1.5770720194929704, -7.78830977680301128518319905524e-61L},
    {"shaded", -3.0, -5.24026048230495377942115986206L},
    {"shaded", -6.3, -5.34648510530907489210151456793L},
    {"shaded", -60.0, -5.4455328121562360488899200194L},
    {"shaded", -10000.0, -5.51016942737420346423439039386L},
    {"no breakdown", 0.0, 0.635294837462151686503924034503L},
    {"no breakdown", -3.0, -14.2467208633488568726647360245L},
    {"no breakdown", -60.0, -584.945827268695440322494623311L},
};

TEST(GeneralJunctionVoltageNear, MatchesTheReferenceRootsFromEveryStart) {
  for (const ReferenceRoot& r : References) {
    const exact::Cell cell = ShadedCell(std::string(r.Cell) == "shaded");
    const exact::JunctionDomain domain = exact::DomainOf(cell);
    // Its own estimate, a hair off the root, across the domain on either
    // side, next to the breakdown pole, and outside the domain (ignored).
    const std::optional<Real> starts[] = {std::nullopt, r.D * (1 + 1e-9L) + 1e-12L, Real{0.7}, Real{-5.5},
                                          domain.Low + 1e-12L, Real{-1e9}};
    for (const std::optional<Real>& start : starts) {
      SCOPED_TRACE(::testing::Message() << r.Cell << " I " << r.I << " start " << (start ? *start : NAN));
      const Real d = exact::GeneralJunctionVoltageNear(cell, r.I, start);
      EXPECT_LE(std::fabs(d - r.D), RelativeTolerance * std::fabs(r.D) + AbsoluteTolerance) << static_cast<double>(d);
    }
  }
}

// The close start and the bracketed search agree to the format's resolution
// along a fine sweep of currents, each started from the last solution as a
// string's cells are.
TEST(GeneralJunctionVoltageNear, AgreesWithTheBracketedSearchAlongASweep) {
  constexpr int Steps = 400;
  constexpr double From = 8;      // A, forward
  constexpr double To = -200;     // A, deep into breakdown
  for (const bool breakdown : {true, false}) {
    SCOPED_TRACE(breakdown ? "breakdown" : "no breakdown");
    const exact::Cell cell = ShadedCell(breakdown);
    std::optional<Real> last;
    for (int i = 0; i <= Steps; ++i) {
      const Real I = From + (To - From) * i / Steps;
      const Real bracketed = exact::GeneralJunctionVoltage(cell, I);
      const Real near = exact::GeneralJunctionVoltageNear(cell, I, last);
      ASSERT_LE(std::fabs(near - bracketed), 8 * exact::Resolution(bracketed)) << "I " << static_cast<double>(I);
      last = near;
    }
  }
}

TEST(JunctionSearch, StartsInsideTheDomainAndBracketsTheRoot) {
  for (const bool breakdown : {true, false}) {
    const exact::Cell cell = ShadedCell(breakdown);
    const exact::CellOf<double> estimated = exact::EstimatedCell(cell);
    for (const double I : {1e300, 1e6, 1.0, 0.0, -1.5770720194929704, -2.0, -1e3, -1e12, -1e300}) {
      SCOPED_TRACE(::testing::Message() << (breakdown ? "breakdown" : "no breakdown") << " I " << I);
      const exact::JunctionSearch search = exact::JunctionSearchOf(estimated, I);
      EXPECT_TRUE(std::isfinite(search.Start));
      EXPECT_GE(search.Start, search.Low);
      EXPECT_LE(search.Start, search.High);
      if (breakdown) EXPECT_GT(search.Start, cell.NsVbr);
      // The range is formed in double: its ends may round past the root.
      const Real d = exact::GeneralJunctionVoltage(cell, I);
      EXPECT_GE(d, search.Low - DoubleRounding * std::fabs(search.Low));
      EXPECT_LE(d, search.High + DoubleRounding * std::fabs(search.High));
    }
  }
}

TEST(GeneralJunctionVoltageNear, ACurrentNoVoltageCarriesIsNamed) {
  // Without shunt (and so without breakdown) the diodes carry at most
  // I0 + I02 in reverse, short of 2 A against a photocurrent of 1.58 A.
  exact::Cell cell = ShadedCell(true);
  cell.Gsh = 0;
  try {
    exact::GeneralJunctionVoltageNear(cell, -2.0, Real{0.5});
    FAIL() << "no error";
  } catch (const EInvalidParameter& error) {
    EXPECT_EQ(error.Details().Name, "I");
  }
}

}  // namespace
}  // namespace ivcurve
