// The exact solver's figures, currents and voltages against 50-digit values
// that data/exact_reference.py wrote with mpmath, for cells at the edges of
// its domain: no series resistance, no shunt, no light, Voc above 1 V and
// modules of 60 and 72 cells. Each must lie within one unit in the last place
// of its reference.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/exact_curve.h"

namespace ivcurve {
namespace {

struct ReferenceRow {
  std::string CellName;
  CellParameters Cell;
  std::string Quantity;
  double Argument;       // V of a current, I of a voltage
  long double Reference;  // 50 digits, read to extended precision
};

std::vector<ReferenceRow> ReadReferenceRows() {
  std::ifstream file(IVCURVE_CORE_DATA_DIR "/exact_reference.csv");
  std::vector<ReferenceRow> rows;
  std::string line;
  std::getline(file, line);  // the header
  while (std::getline(file, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
    if (fields.size() != 12) {
      ADD_FAILURE() << "malformed row: " << line;
      continue;
    }
    const auto number = [&](int i) { return std::strtod(fields[i].c_str(), nullptr); };
    rows.push_back({fields[0],
                    {number(1), number(2), number(3), number(4), number(5), number(6), number(7), number(8)},
                    fields[9],
                    number(10),
                    std::strtold(fields[11].c_str(), nullptr)});
  }
  return rows;
}

double Figure(const ExactFigures& f, const std::string& name) {
  const std::map<std::string, double> figures = {
      {"Isc", f.Isc}, {"Voc", f.Voc}, {"Pmax", f.Pmax}, {"Vmp", f.Vmp}, {"Imp", f.Imp}, {"FF", f.FF},
      {"Efficiency", f.Efficiency}, {"Roc", f.Roc}, {"Rsc", f.Rsc}, {"Ix", f.Ix}, {"Ixx", f.Ixx}};
  return figures.at(name);
}

double Computed(const ReferenceRow& row) {
  if (row.Quantity == "current") return ExactCurrent(row.Cell, row.Argument);
  if (row.Quantity == "voltage") return ExactVoltage(row.Cell, row.Argument);
  return Figure(ComputeExactFigures(row.Cell), row.Quantity);
}

// One unit in the last place of the double nearest value (0 for 0).
long double UnitInLastPlace(long double value) {
  const double nearest = static_cast<double>(value);
  return std::nextafter(std::fabs(nearest), std::numeric_limits<double>::infinity()) - std::fabs(nearest);
}

TEST(ExactReference, EveryQuantityLiesWithinOneUnitInTheLastPlace) {
  const std::vector<ReferenceRow> rows = ReadReferenceRows();
  ASSERT_FALSE(rows.empty());
  for (const ReferenceRow& row : rows) {
    SCOPED_TRACE(row.CellName + ": " + row.Quantity + " at " + std::to_string(row.Argument));
    const double computed = Computed(row);
    const long double tolerance = row.Reference == 0 ? 0 : UnitInLastPlace(row.Reference);
    EXPECT_LE(std::fabs(computed - row.Reference), tolerance)
        << "computed " << computed << ", reference " << static_cast<double>(row.Reference);
  }
}

TEST(ExactReference, DarkCellsLeaveFillFactorAndEfficiencyUndefined) {
  for (const ReferenceRow& row : ReadReferenceRows()) {
    if (row.Cell.Jph != 0) continue;
    SCOPED_TRACE(row.CellName);
    const ExactFigures f = ComputeExactFigures(row.Cell);
    EXPECT_TRUE(std::isnan(f.FF));
    EXPECT_TRUE(std::isnan(f.Efficiency));
    EXPECT_EQ(f.Pmax, 0);
    EXPECT_EQ(f.Vmp, 0);
    EXPECT_EQ(f.Imp, 0);
    EXPECT_EQ(f.Ix, 0);
    EXPECT_EQ(f.Ixx, 0);
  }
}

}  // namespace
}  // namespace ivcurve
