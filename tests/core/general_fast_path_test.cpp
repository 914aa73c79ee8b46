// The general cell's fast path (core/exact_general_fast.h) against its
// bracketed path, on generated cells with each further term on and off:
// every current bit for bit, every figure whose bound settles its rounding
// bit for bit and the others within a unit in the last place; and where a
// bound leaves a rounding open, or the fast path declines a cell, the
// bracketed path answers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/exact_general.h"
#include "core/exact_general_fast.h"
#include "core/exact_root.h"
#include "core/figures_of_merit.h"
#include "plausible_cells.h"

namespace ivcurve {
namespace {

using exact::Real;

constexpr int CellsPerVariant = 150;
constexpr double Irradiance = DefaultIrradiance;

// The further terms, each variant applied to every generated cell.
struct Variant {
  const char* Name;
  std::function<void(CellParameters&)> Apply;
};

const std::vector<Variant>& Variants() {
  static const std::vector<Variant> variants = {
      {"second diode", [](CellParameters& c) { c.Jo2 = 1e3 * c.Jo; }},
      {"second diode of ideality 1.5, weaker", [](CellParameters& c) { c.Jo2 = 10 * c.Jo, c.n2 = 1.5; }},
      {"recombination", [](CellParameters& c) { c.d2mutau = 0.05, c.Vbi = 1.2; }},
      {"breakdown", [](CellParameters& c) { c.abr = 0.1; }},
      {"every term", [](CellParameters& c) { c.Jo2 = 1e3 * c.Jo, c.d2mutau = 0.05, c.Vbi = 1.2, c.abr = 0.1; }},
      {"a 72-cell module, every term",
       [](CellParameters& c) { c.Ns = 72, c.Jo2 = 1e3 * c.Jo, c.d2mutau = 0.05, c.Vbi = 1.2, c.abr = 0.1; }},
      {"a strong breakdown near -2 V", [](CellParameters& c) { c.abr = 1, c.Vbr = -2, c.mbr = 4; }},
  };
  return variants;
}

std::vector<CellParameters> CellsOf(const Variant& v) {
  std::vector<CellParameters> cells = PlausibleCells(CellsPerVariant);
  for (CellParameters& c : cells) v.Apply(c);
  return cells;
}

// The lit area as ComputeExactFigures forms it.
Real Area(const CellParameters& p) { return static_cast<Real>(p.S) * p.Ns; }

// Whether a and b are the same double or neighbours.
bool WithinOneUlp(double a, double b) { return a == b || std::nextafter(a, b) == b; }

TEST(GeneralFastPath, FiguresAreTheBracketedOnes) {
  const char* const names[] = {"Isc", "Voc", "Pmax", "Vmp", "Imp", "FF", "Efficiency", "Roc", "Rsc", "Ix", "Ixx"};
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.Name);
    for (const CellParameters& p : CellsOf(v)) {
      const exact::Cell c = exact::ValidatedCell(p);
      const ExactFigures bracketed = exact::BracketedGeneralFigures(c, Area(p), Irradiance);
      const ExactFigures given = ComputeExactFigures(p, Irradiance);
      const std::optional<exact::GeneralFiguresSolution> fast = exact::FastGeneralFigures(c, Area(p), Irradiance);
      const double* expected = &bracketed.Isc;
      const double* got = &given.Isc;
      for (std::size_t i = 0; i < exact::FigureCount; ++i) {
        SCOPED_TRACE(names[i]);
        if (!fast) {
          EXPECT_EQ(got[i], expected[i]);  // declined: the bracketed path answered
        } else if (fast->Settled[i]) {
          EXPECT_EQ(got[i], expected[i]);
        } else {
          EXPECT_TRUE(WithinOneUlp(got[i], expected[i])) << got[i] << " against " << expected[i];
        }
      }
    }
  }
}

// Voltages across the whole curve: reverse bias down to the breakdown
// voltage where that term is on, short circuit, forward to beyond Voc.
std::vector<double> VoltagesAcross(const CellParameters& p) {
  const double module = p.Ns;
  const double lowest = p.abr > 0 ? 0.95 * p.Vbr * module : -2 * module;
  std::vector<double> voltages = {lowest, lowest / 2, -0.2 * module, 0};
  constexpr int ForwardSteps = 12;
  for (int i = 1; i <= ForwardSteps; ++i) voltages.push_back(0.8 * module * i / ForwardSteps);
  return voltages;
}

TEST(GeneralFastPath, CurrentsAreTheBracketedOnesBitForBit) {
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.Name);
    for (const CellParameters& p : CellsOf(v)) {
      const exact::Cell c = exact::ValidatedCell(p);
      for (const double V : VoltagesAcross(p)) {
        SCOPED_TRACE(V);
        const double bracketed = exact::Narrowed(exact::GeneralCurrent(c, V));
        EXPECT_EQ(exact::RoundedGeneralCurrent(c, V).Current, bracketed);
        EXPECT_EQ(ExactCurrent(p, V), bracketed);
      }
      // The traced curve, each voltage started from its neighbours.
      const std::vector<double> voltages = VoltagesAcross(p);
      const std::vector<double> traced = ExactCurrents(p, voltages);
      for (std::size_t i = 0; i < voltages.size(); ++i) {
        EXPECT_EQ(traced[i], exact::Narrowed(exact::GeneralCurrent(c, voltages[i]))) << voltages[i];
      }
    }
  }
}

// A cell whose exact current at V lies on the midpoint m between two
// neighbouring doubles, to within the rounding of Iph: with Rs a power of
// two, V = d + Rs*m is exact in extended precision, and Iph is chosen so that
// h(d) = m. No bound can settle that rounding.
TEST(GeneralFastPath, ACurrentOnARoundingMidpointIsLeftToTheBracket) {
  const struct {
    const char* Name;
    double Junction;  // V
    double Near;      // A, the double below the midpoint
  } cases[] = {
      {"forward", 0.45, -0.021},
      {"reverse", -1.5, -0.0305},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    exact::Cell c{0, 1e-12L, 0.5L, 1e-3L, 0.0259L};
    c.I02 = 1e-8L;
    c.Vt2 = 2 * c.Vt;
    c.Abr = 0.1L;
    const Real midpoint = k.Near + static_cast<Real>(std::nextafter(k.Near, 0.0) - k.Near) / 2;
    const Real d = k.Junction;
    c.Iph = exact::JunctionAt(c, d).Current - midpoint;
    const Real V = d + c.Rs * midpoint;
    const exact::RoundedCurrent rounded = exact::RoundedGeneralCurrent(c, V);
    EXPECT_EQ(rounded.By, exact::DecidedBy::Bracket);
    EXPECT_EQ(rounded.Current, exact::Narrowed(exact::GeneralCurrent(c, V)));
    EXPECT_TRUE(rounded.Current == k.Near || rounded.Current == std::nextafter(k.Near, 0.0)) << rounded.Current;
    // A voltage a little off the midpoint is settled by the Newton step alone.
    const Real off = V + 1e-6L;
    const exact::RoundedCurrent settled = exact::RoundedGeneralCurrent(c, off);
    EXPECT_EQ(settled.By, exact::DecidedBy::NewtonStep);
    EXPECT_EQ(settled.Current, exact::Narrowed(exact::GeneralCurrent(c, off)));
  }
}

// Likewise a cell whose open-circuit junction voltage lies on a midpoint:
// its Voc is flagged unsettled, and stays within a unit of the bracketed one.
TEST(GeneralFastPath, AnOpenCircuitVoltageOnARoundingMidpointIsFlagged) {
  exact::Cell c{0, 1e-12L, 0.5L, 1e-3L, 0.0259L};
  c.I02 = 1e-8L;
  c.Vt2 = 2 * c.Vt;
  const double below = 0.6;
  const Real midpoint = below + static_cast<Real>(std::nextafter(below, 1.0) - below) / 2;
  c.Iph = exact::JunctionAt(c, midpoint).Current;
  const std::optional<exact::GeneralFiguresSolution> fast = exact::FastGeneralFigures(c, 1, Irradiance);
  ASSERT_TRUE(fast.has_value());
  EXPECT_FALSE(fast->Settled[1]);
  const double bracketed = exact::BracketedGeneralFigures(c, 1, Irradiance).Voc;
  EXPECT_TRUE(fast->Figures.Voc == below || fast->Figures.Voc == std::nextafter(below, 1.0)) << fast->Figures.Voc;
  EXPECT_TRUE(WithinOneUlp(fast->Figures.Voc, bracketed));
}

// Where the series resistance drops far more than the cell delivers at its
// maximum power point, the bracketed path searches along V: the fast path
// declines, and the figures are the bracketed ones.
TEST(GeneralFastPath, ACellDominatedBySeriesResistanceIsLeftToTheBracket) {
  CellParameters p = PlausibleCells(1).front();
  p.Rs = 1e5;
  p.Jo2 = 1e3 * p.Jo;
  const exact::Cell c = exact::ValidatedCell(p);
  EXPECT_FALSE(exact::FastGeneralFigures(c, Area(p), Irradiance).has_value());
  const ExactFigures given = ComputeExactFigures(p, Irradiance);
  const ExactFigures bracketed = exact::BracketedGeneralFigures(c, Area(p), Irradiance);
  const double* got = &given.Isc;
  const double* expected = &bracketed.Isc;
  for (std::size_t i = 0; i < exact::FigureCount; ++i) EXPECT_EQ(got[i], expected[i]) << i;
}

}  // namespace
}  // namespace ivcurve
