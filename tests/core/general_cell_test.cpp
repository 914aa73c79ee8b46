// The general cell beyond its 50-digit table (exact_reference_test): the
// domain of the further terms, named in the error; terms that are off give
// the single-diode results bit for bit; the curve stays finite and rising
// down through breakdown; and the case of pvlib's issue 1757 answers.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/exact_curve.h"
#include "core/exact_root.h"
#include "support/default_cell.h"

namespace ivcurve {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

CellParameters With(const std::function<void(CellParameters&)>& change) {
  CellParameters cell = DefaultCell;
  change(cell);
  return cell;
}

// The field an EInvalidParameter names, or "" when call raises none.
std::string NamedField(const std::function<void()>& call) {
  try {
    call();
  } catch (const EInvalidParameter& error) {
    return error.Details().Name;
  }
  return "";
}

TEST(GeneralCell, AFurtherFieldOutsideItsDomainIsNamed) {
  const struct {
    const char* Field;
    CellParameters Cell;
  } cases[] = {
      {"Jo2", With([](CellParameters& c) { c.Jo2 = -1e-9; })},
      {"Jo2", With([](CellParameters& c) { c.Jo2 = Infinity; })},
      {"n2", With([](CellParameters& c) { c.n2 = 0; })},
      {"n2", With([](CellParameters& c) { c.n2 = NotANumber; })},
      {"d2mutau", With([](CellParameters& c) { c.d2mutau = -0.1; })},
      {"d2mutau", With([](CellParameters& c) { c.d2mutau = 1.2, c.Vbi = 1.2; })},  // recombination carries all of Iph at 0 V
      {"Vbi", With([](CellParameters& c) { c.Vbi = 0; })},
      {"Vbi", With([](CellParameters& c) { c.Vbi = NotANumber; })},
      {"abr", With([](CellParameters& c) { c.abr = -0.1; })},
      {"Vbr", With([](CellParameters& c) { c.Vbr = 0; })},
      {"Vbr", With([](CellParameters& c) { c.Vbr = -Infinity; })},
      {"mbr", With([](CellParameters& c) { c.mbr = 0; })},
      {"mbr", With([](CellParameters& c) { c.mbr = Infinity; })},
      {"Jph", With([](CellParameters& c) { c.Jph = -10e-3, c.d2mutau = 0.1, c.Vbi = 1; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    EXPECT_EQ(NamedField([&] { ComputeExactFigures(c.Cell); }), c.Field);
    EXPECT_EQ(NamedField([&] { ExactCurrent(c.Cell, 0.5); }), c.Field);
    EXPECT_EQ(NamedField([&] { ExactVoltage(c.Cell, -1e-3); }), c.Field);
  }
}

TEST(GeneralCell, AQuantityOfTheEquationOutsideItsDomainIsNamed) {
  const exact::Cell good = exact::ValidatedCell(DefaultCell);
  const auto with = [&](const std::function<void(exact::Cell&)>& change) {
    exact::Cell c = good;
    change(c);
    return c;
  };
  const struct {
    const char* Quantity;
    exact::Cell Cell;
  } cases[] = {
      {"I02", with([](exact::Cell& c) { c.I02 = -1; })},
      {"Vt2", with([](exact::Cell& c) { c.I02 = 1e-9, c.Vt2 = 0; })},  // a second diode needs its thermal voltage
      {"D2MuTau", with([](exact::Cell& c) { c.D2MuTau = -1; })},
      {"D2MuTau", with([](exact::Cell& c) { c.D2MuTau = 2, c.NsVbi = 1; })},
      {"NsVbi", with([](exact::Cell& c) { c.NsVbi = -1; })},
      {"Abr", with([](exact::Cell& c) { c.Abr = NotANumber; })},
      {"NsVbr", with([](exact::Cell& c) { c.NsVbr = 1; })},
      {"Mbr", with([](exact::Cell& c) { c.Mbr = -3; })},
      {"Iph", with([](exact::Cell& c) { c.Iph = -1e-3, c.D2MuTau = 0.1, c.NsVbi = 1; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Quantity);
    EXPECT_EQ(NamedField([&] { ExactCurrent(c.Cell, 0.5); }), c.Quantity);
  }
  // The five quantities of the single diode alone are a whole cell.
  EXPECT_EQ(NamedField([&] { ExactCurrent(exact::Cell{1e-3, 1e-12, 10, 0, 0.04}, 0.5); }), "");
}

// A term whose factor is zero is skipped: whatever its other fields say, the
// cell is the single-diode one, bit for bit.
TEST(GeneralCell, TermsThatAreOffLeaveTheSingleDiodeResultsBitForBit) {
  const CellParameters idealShunt = With([](CellParameters& c) { c.Rsh = Infinity; });
  const struct {
    const char* Name;
    CellParameters Single;
    CellParameters Off;
  } cases[] = {
      {"second diode without saturation current", DefaultCell, With([](CellParameters& c) { c.n2 = 1.3; })},
      {"recombination without d2mutau", DefaultCell, With([](CellParameters& c) { c.Vbi = 0.95; })},
      {"breakdown without abr", DefaultCell, With([](CellParameters& c) { c.Vbr = -2, c.mbr = 1.5; })},
      {"recombination without a built-in voltage", DefaultCell, With([](CellParameters& c) { c.d2mutau = 0.5; })},
      {"breakdown without a shunt", idealShunt, With([](CellParameters& c) { c.Rsh = Infinity, c.abr = 0.1; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ExactFigures single = ComputeExactFigures(c.Single);
    const ExactFigures off = ComputeExactFigures(c.Off);
    for (double ExactFigures::*figure : {&ExactFigures::Isc, &ExactFigures::Voc, &ExactFigures::Pmax, &ExactFigures::Vmp,
                                         &ExactFigures::Imp, &ExactFigures::FF, &ExactFigures::Roc, &ExactFigures::Rsc,
                                         &ExactFigures::Ix, &ExactFigures::Ixx}) {
      EXPECT_EQ(off.*figure, single.*figure);
    }
    for (const double V : {-3.0, -0.2, 0.5, 0.85, 1.2}) EXPECT_EQ(ExactCurrent(c.Off, V), ExactCurrent(c.Single, V));
    for (const double I : {-4e-3, 1e-3}) EXPECT_EQ(ExactVoltage(c.Off, I), ExactVoltage(c.Single, I));
  }
}

// From far in reverse bias, through breakdown, to past open circuit: every
// current finite, rising with the voltage, its junction voltage inside the
// equation's domain, and the current at each point's voltage the point's.
TEST(GeneralCell, TheCurveRisesThroughBreakdownWithoutAFailure) {
  const struct {
    const char* Name;
    CellParameters Cell;
    double From, To;  // V
  } cases[] = {
      {"shaded cell", With([](CellParameters& c) { c.Rsh = 100, c.abr = 0.1; }), -40, 1},
      {"72-cell module with two diodes",
       {156.25, 38e-3, 0.4, 400, 1.2, 298.15, 1e-12, 72, 1e-8, 2, 0, Infinity, 0.1, -5.5, 3.28}, -2000, 55},
      {"thin film with everything",
       {1, 22e-3, 3, 3e3, 1.3, 310, 1e-15, 2, 1e-10, 1.8, 0.3, 1.2, 0.05, -4, 2.5, CodataConstants}, -60, 2.5},
      {"no series resistance", With([](CellParameters& c) { c.Rs = 0, c.Rsh = 100, c.abr = 0.1, c.Jo2 = 1e-9; }),
       -5.4999, 0.95},
  };
  constexpr int Steps = 2000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const exact::Cell cell = exact::ValidatedCell(c.Cell);
    std::vector<double> voltages;
    for (int i = 0; i <= Steps; ++i) voltages.push_back(c.From + (c.To - c.From) * i / Steps);
    const std::vector<double> currents = ExactCurrents(c.Cell, voltages);
    for (int i = 0; i <= Steps; ++i) {
      const double V = voltages[i];
      const double I = currents[i];
      ASSERT_TRUE(std::isfinite(I)) << "V " << V;
      if (i > 0) {
        ASSERT_LE(currents[i - 1], I) << "V " << V;
      }
      EXPECT_GT(V - static_cast<long double>(I) * cell.Rs, cell.NsVbr) << "V " << V;
      EXPECT_EQ(ExactCurrent(c.Cell, V), I) << "V " << V;
    }
  }
}

// pvlib's bishop88 finds no voltage for this cell at 8.1 A (its issue 1757):
// the junction must go past the photocurrent into breakdown. Given in the
// equation's terms (n*Ns*k*T/q = 2.3 V exactly) it is the table's "pvlib issue
// 1757" cell but for the rounding of Vt, which a reverse-biased diode of 1e-8 A
// does not feel: the same voltage, to the unit in the last place.
TEST(GeneralCell, TheVoltageBeyondThePhotocurrentOfPvlibsIssue1757IsFound) {
  exact::Cell cell{8, 1e-8, 1, 1e-3, 2.3};
  cell.Abr = 0.1;
  const CellParameters fields{1, 8, 1, 1000, 2.3 / (BoltzmannConstant * 300 / ElementaryCharge), 300, 1e-8, 1,
                              0, 2, 0, Infinity, 0.1, -5.5, 3.28};
  for (const double I : {-8.1, -8.5, -12.0}) {
    SCOPED_TRACE(I);
    const long double d = exact::JunctionVoltage(cell, I);
    EXPECT_GT(d, cell.NsVbr);
    EXPECT_LT(d, 0);
    const double V = exact::Narrowed(d + I * cell.Rs);
    EXPECT_LE(std::fabs(V - ExactVoltage(fields, I)), std::fabs(std::nextafter(V, 0.0) - V));
  }
}

TEST(GeneralCell, WhatNoVoltageGivesIsNamed) {
  // Without shunt (and so without breakdown) the diodes carry no more than
  // I0 + I02 in reverse.
  const CellParameters noShunt = With([](CellParameters& c) { c.Rsh = Infinity, c.Jo2 = 1e-8, c.abr = 0.1; });
  EXPECT_EQ(NamedField([&] { ExactVoltage(noShunt, -0.1); }), "I");
  // Without series resistance the terminal voltage is the junction's: below
  // the breakdown voltage there is none.
  const CellParameters noSeries = With([](CellParameters& c) { c.Rs = 0, c.abr = 0.1; });
  EXPECT_EQ(NamedField([&] { ExactCurrent(noSeries, -6); }), "V");
  EXPECT_EQ(NamedField([&] { ExactCurrent(noSeries, -5); }), "");
}

}  // namespace
}  // namespace ivcurve
