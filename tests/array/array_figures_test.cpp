#include "array/array_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/exact_curve.h"
#include "io/csv.h"

namespace ivcurve::array {
namespace {

// Relative, against the 30-digit references.
constexpr double ReferenceTolerance = 1e-10;
// The voltage of a maximum, where the power is flat: the reference's search
// finds it to about 1e-14, the solver to far better.
constexpr double MaximumVoltageTolerance = 1e-10;

// The numbers of a field, separated by blanks or semicolons.
std::vector<double> Numbers(std::string text) {
  std::replace(text.begin(), text.end(), ';', ' ');
  std::istringstream in(text);
  std::vector<double> numbers;
  for (double x; in >> x;) numbers.push_back(x);
  return numbers;
}

// One case of data/array_reference.csv: its table, its bypass and its 30-digit figures.
struct ReferenceCase {
  std::string Name;
  ArrayTable Table;
  Bypass Diodes;
  std::map<std::string, std::string> Fields;
  int HotRow = -1;

  double Figure(const std::string& name) const { return std::stod(Fields.at(name)); }
};

std::vector<ReferenceCase> ReadReferenceCases() {
  std::ifstream file(std::string(IVCURVE_ARRAY_DATA_DIR) + "/array_reference.csv");
  std::stringstream text;
  text << file.rdbuf();
  const std::vector<CsvRecord> records = ReadCsvRecords(text.str());
  std::vector<ReferenceCase> cases;
  for (std::size_t r = 1; r < records.size(); ++r) {
    ReferenceCase c;
    for (std::size_t i = 0; i < records[0].Fields.size(); ++i) c.Fields[records[0].Fields[i]] = records[r].Fields[i];
    c.Name = c.Fields.at("case");
    // The cell's fields the case gives, the others at the table's defaults.
    std::vector<std::string> columns;
    std::vector<double> values;
    for (const CellField& field : CellFieldRows) {
      const auto given = c.Fields.find(std::string(field.Name));
      if (given == c.Fields.end() || given->second.empty()) continue;
      columns.emplace_back(field.Name);
      values.push_back(std::stod(given->second));
    }
    for (const char* place : {StringColumn, ModuleColumn, SubstringColumn}) columns.emplace_back(place);
    values.insert(values.end(), 3, 0);
    const CellParameters base = ReadArrayTable(columns, {values}, {"the case"}).Cells.front().Cell;
    std::map<std::vector<int>, double> shaded;  // string, module, cell -> Jph
    std::istringstream shades(c.Fields.at("shade"));
    for (std::string part; std::getline(shades, part, ';');) {
      std::istringstream in(part);
      int s, m, first, last;
      char dash;
      double jph;
      in >> s >> m >> first >> dash >> last >> jph;
      for (int cell = first; cell <= last; ++cell) shaded[{s, m, cell}] = jph;
    }
    const std::vector<double> hot = Numbers(c.Fields.at("hot"));
    const std::vector<double> sizes = Numbers(c.Fields.at("substrings"));
    for (int s = 0; s < std::stoi(c.Fields.at("strings")); ++s) {
      for (int m = 0; m < std::stoi(c.Fields.at("modules")); ++m) {
        int cell = 0;
        for (int k = 0; k < static_cast<int>(sizes.size()); ++k) {
          for (int i = 0; i < sizes[k]; ++i, ++cell) {
            CellParameters p = base;
            if (const auto found = shaded.find({s, m, cell}); found != shaded.end()) p.Jph = found->second;
            if (s == hot[0] && m == hot[1] && cell == hot[2]) c.HotRow = static_cast<int>(c.Table.Cells.size());
            c.Table.Cells.push_back({s, m, k, p});
            c.Table.RowNames.push_back("row " + std::to_string(c.Table.Cells.size()));
          }
        }
      }
    }
    std::istringstream bypass(c.Fields.at("bypass"));
    std::string kind;
    bypass >> kind;
    if (kind == "clamp") {
      bypass >> c.Diodes.ClampVoltage;
    } else {
      c.Diodes.Kind = Bypass::Model::Diode;
      bypass >> c.Diodes.Diode.I0 >> c.Diodes.Diode.n >> c.Diodes.Diode.T;
    }
    cases.push_back(c);
  }
  return cases;
}

void ExpectRelative(double got, double expected, double tolerance, const std::string& what) {
  EXPECT_LE(std::fabs(got - expected), tolerance * std::fabs(expected))
      << what << ": " << got << " against " << expected;
}

TEST(ArrayFigures, MatchTheHighPrecisionReferences) {
  const std::vector<ReferenceCase> cases = ReadReferenceCases();
  ASSERT_FALSE(cases.empty());
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const ArraySolver solver(c.Table, c.Diodes);
    const ArrayFigures f = solver.Figures();
    ExpectRelative(f.Isc, c.Figure("Isc"), ReferenceTolerance, "Isc");
    ExpectRelative(f.Voc, c.Figure("Voc"), ReferenceTolerance, "Voc");
    ExpectRelative(f.Pmax, c.Figure("Pmax"), ReferenceTolerance, "Pmax");
    ExpectRelative(f.Vmp, c.Figure("Vmp"), MaximumVoltageTolerance, "Vmp");
    ExpectRelative(f.Imp, c.Figure("Imp"), MaximumVoltageTolerance, "Imp");
    ExpectRelative(f.FF, c.Figure("Pmax") / (c.Figure("Isc") * c.Figure("Voc")), ReferenceTolerance, "FF");
    const std::vector<double> maxima = Numbers(c.Fields.at("maxima"));
    ASSERT_EQ(f.Maxima.size() * 2, maxima.size());
    for (std::size_t i = 0; i < f.Maxima.size(); ++i) {
      ExpectRelative(f.Maxima[i].V, maxima[2 * i], MaximumVoltageTolerance, "V of maximum " + std::to_string(i));
      ExpectRelative(f.Maxima[i].P, maxima[2 * i + 1], ReferenceTolerance, "P of maximum " + std::to_string(i));
    }
    const OperatingPoint at = solver.At(f.Vmp);
    ExpectRelative(at.Cells[c.HotRow].Dissipated, c.Figure("hot_power"), MaximumVoltageTolerance, "hot spot");
  }
}

// PVMismatch's default system with the tool's constants, two diodes and
// breakdown per cell: the maximum power the field's figures are checked on.
TEST(ArrayFigures, ReachThePublishedFiguresOfTheDefaultSystem) {
  const std::map<std::string, double> published = {{"pvmismatch_three_quarter_sun", 23919.706161923044},
                                                   {"pvmismatch_shaded_module", 31633.303255780680}};
  int checked = 0;
  for (const ReferenceCase& c : ReadReferenceCases()) {
    const auto figure = published.find(c.Name);
    if (figure == published.end()) continue;
    ExpectRelative(ArraySolver(c.Table, c.Diodes).Figures().Pmax, figure->second, ReferenceTolerance, c.Name);
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

// Equal cells are solved once: an array of them is one cell's curve with its
// voltage times the cells in series and its current times the strings.
TEST(ArrayFigures, EqualCellsScaleTheExactCell) {
  const CellParameters cell{1, 6.308288221689036, 0.004267236774264931, 10.01226369025448, 1, 298.15,
                            2.28618816125344e-11};
  struct Shape {
    ArrayShape Counts;
  };
  const Shape shapes[] = {{{1, 1, 1, 1}}, {{1, 1, 3, 32}}, {{4, 1, 1, 1}}, {{10, 10, 3, 32}}};
  const ExactFigures one = ComputeExactFigures(cell);
  for (const Shape& shape : shapes) {
    const ArrayShape& n = shape.Counts;
    SCOPED_TRACE(std::to_string(n.Strings) + " strings of " + std::to_string(n.Modules * n.Substrings * n.CellsPerSubstring));
    const double series = static_cast<double>(n.Modules * n.Substrings * n.CellsPerSubstring);
    const ArrayFigures f = ArraySolver(EqualCellTable(n, cell), Bypass{}).Figures();
    ExpectRelative(f.Isc, one.Isc * n.Strings, 1e-14, "Isc");
    ExpectRelative(f.Voc, one.Voc * series, 1e-14, "Voc");
    ExpectRelative(f.Pmax, one.Pmax * series * n.Strings, 1e-14, "Pmax");
    ExpectRelative(f.Vmp, one.Vmp * series, 1e-12, "Vmp");
    ExpectRelative(f.FF, one.FF, 1e-14, "FF");
    EXPECT_EQ(f.Maxima.size(), 1u);
  }
}

// The curve at a voltage and at a current are each other's inverse, and a
// one-cell array's curve is the cell's exact curve. Where the current hardly
// moves with the voltage (a string held by its shaded cell) the voltage at a
// rounded current is ill-conditioned, so the round trip goes through the voltage.
TEST(ArrayFigures, CurveAtVoltagesAndCurrents) {
  const CellParameters cell{1, 6.3, 0.0043, 1000, 1, 298.15, 2.3e-11};
  const ArraySolver single(EqualCellTable({1, 1, 1, 1}, cell), Bypass{});
  for (const double V : {-0.3, 0.0, 0.2, 0.55, 0.7}) {
    ExpectRelative(single.Current(V), ExactCurrent(cell, V), 1e-15, "I at " + std::to_string(V));
  }
  ArrayTable shaded = EqualCellTable({3, 2, 2, 10}, cell);
  shaded.Cells[50].Cell.Jph = 1.0;
  shaded.Cells[7].Cell.Jph = 3.0;
  const ArraySolver solver(shaded, Bypass{});
  for (const double I : {-18.9, -15.0, -12.0, -6.0, -1.0, 3.0}) {
    ExpectRelative(solver.Current(solver.Voltage(I)), I, 1e-14, "I at V(" + std::to_string(I) + ")");
  }
}

// At any voltage the parts' powers add up to the array's, Kirchhoff's laws
// hold in every string, and a shaded cell past the knee runs in reverse bias
// behind its conducting bypass.
TEST(ArrayFigures, OperatingPointConservesPower) {
  const CellParameters cell{1, 6.3, 0.0043, 1000, 1, 298.15, 2.3e-11};
  ArrayTable table = EqualCellTable({2, 2, 3, 8}, cell);
  const int shadedRow = 8 * 3 * 2 + 8 + 2;  // string 1, module 0, substring 1
  table.Cells[shadedRow].Cell.Jph = 1.5;
  const ArraySolver solver(table, Bypass{});
  const ArrayFigures f = solver.Figures();
  const OperatingPoint at = solver.At(f.Vmp);
  double absorbed = 0;
  for (const CellPoint& c : at.Cells) absorbed += c.Dissipated;
  for (const SubstringPoint& s : at.Substrings) absorbed += s.V * s.BypassCurrent;
  ExpectRelative(absorbed, at.V * at.I, 1e-12, "power");
  double I = 0;
  for (const StringPoint& s : at.Strings) {
    ExpectRelative(s.V, f.Vmp, 1e-14, "string voltage");
    I += s.I;
  }
  ExpectRelative(-I, f.Imp, 1e-12, "the strings' currents");
  for (const SubstringPoint& s : at.Substrings) {
    const bool shaded = s.String == 1 && s.Module == 0 && s.Substring == 1;
    EXPECT_EQ(s.Bypassed, shaded) << s.String << " " << s.Module << " " << s.Substring;
    if (shaded) {
      EXPECT_DOUBLE_EQ(s.V, DefaultClampVoltage);
    }
  }
  EXPECT_LT(at.Cells[shadedRow].V, -1);
  EXPECT_GT(at.Cells[shadedRow].Dissipated, 1);
  EXPECT_LT(at.Cells[shadedRow + 1].Dissipated, 0);
}

}  // namespace
}  // namespace ivcurve::array

namespace ivcurve::array {
namespace {

// An array in the dark rests at the origin: no power, no maximum, and a fill
// factor that has no meaning.
TEST(ArrayFigures, ADarkArrayDeliversNothing) {
  const CellParameters dark{1, 0, 0.0043, 1000, 1, 298.15, 2.3e-11};
  const ArrayFigures f = ArraySolver(EqualCellTable({2, 1, 3, 4}, dark), Bypass{}).Figures();
  EXPECT_EQ(f.Isc, 0);
  EXPECT_FALSE(std::signbit(f.Isc));
  EXPECT_EQ(f.Voc, 0);
  EXPECT_EQ(f.Pmax, 0);
  EXPECT_TRUE(f.Maxima.empty());
  EXPECT_TRUE(std::isnan(f.FF));
}

}  // namespace
}  // namespace ivcurve::array
