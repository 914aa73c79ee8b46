// The exact solver's figures, currents and voltages against 50-digit values
// that data/exact_reference.py wrote with mpmath, for cells at the edges of
// its domain: no series resistance, no shunt, no light, Voc above 1 V and
// modules of 60 and 72 cells; and that data/general_reference.py wrote for
// the general cell. Each must lie within one unit in the last place of its
// reference.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/catalogue.h"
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

// The rows of a table whose header names its columns: "cell", the cell's
// fields by their catalogue names (those not named keep their defaults), an
// optional "constants" (tool or codata), "quantity", "argument" and "value".
std::vector<ReferenceRow> ReadReferenceRows(const std::string& table) {
  std::ifstream file(std::string(IVCURVE_CORE_DATA_DIR "/") + table);
  const auto split = [](const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream text(line);
    for (std::string field; std::getline(text, field, ',');) fields.push_back(field);
    return fields;
  };
  std::string line;
  std::getline(file, line);
  const std::vector<std::string> header = split(line);
  std::vector<ReferenceRow> rows;
  while (std::getline(file, line)) {
    const std::vector<std::string> fields = split(line);
    if (fields.size() != header.size()) {
      ADD_FAILURE() << table << ": malformed row: " << line;
      continue;
    }
    ReferenceRow row{};
    for (std::size_t i = 0; i < header.size(); ++i) {
      const std::string& name = header[i];
      const std::string& text = fields[i];
      if (name == "cell") {
        row.CellName = text;
      } else if (name == "quantity") {
        row.Quantity = text;
      } else if (name == "argument") {
        row.Argument = std::strtod(text.c_str(), nullptr);
      } else if (name == "value") {
        row.Reference = std::strtold(text.c_str(), nullptr);
      } else if (name == "constants") {
        row.Cell.Constants = text == "codata" ? CodataConstants : ToolConstants;
      } else if (const CellField* field = FindCellField(name)) {
        row.Cell.*field->Member = std::strtod(text.c_str(), nullptr);
      } else {
        ADD_FAILURE() << table << ": unknown column " << name;
      }
    }
    rows.push_back(row);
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

// The single-diode table and the general cell's (two diodes, recombination,
// breakdown, reverse bias, the CODATA constants).
class ExactReference : public testing::TestWithParam<std::string> {};

TEST_P(ExactReference, EveryQuantityLiesWithinOneUnitInTheLastPlace) {
  const std::vector<ReferenceRow> rows = ReadReferenceRows(GetParam());
  ASSERT_FALSE(rows.empty());
  for (const ReferenceRow& row : rows) {
    SCOPED_TRACE(row.CellName + ": " + row.Quantity + " at " + std::to_string(row.Argument));
    const double computed = Computed(row);
    const long double tolerance = row.Reference == 0 ? 0 : UnitInLastPlace(row.Reference);
    EXPECT_LE(std::fabs(computed - row.Reference), tolerance)
        << "computed " << computed << ", reference " << static_cast<double>(row.Reference);
  }
}

TEST_P(ExactReference, DarkCellsLeaveFillFactorAndEfficiencyUndefined) {
  for (const ReferenceRow& row : ReadReferenceRows(GetParam())) {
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

INSTANTIATE_TEST_SUITE_P(Tables, ExactReference, testing::Values("exact_reference.csv", "general_reference.csv"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param.substr(0, info.param.find('_'));
                         });

}  // namespace
}  // namespace ivcurve
