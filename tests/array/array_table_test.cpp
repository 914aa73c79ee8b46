/*
 * Checks how an array table is built, from columns and rows of numbers or from a shape that
 * repeats one cell, and how bad input is refused. Refusals arrive as ArrayTableError, and the
 * tests compare its Reason with the whole expected text, so rewording a message means changing its
 * case here. Accepted tables are checked by row order, by defaults and by the place each cell
 * gets.
 */
#include "array/array_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ivcurve::array {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<std::string> LineNames(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) names.push_back("line " + std::to_string(i + 2));
  return names;
}

// A table that is read without error gives "accepted", which matches no expected message, so a
// missing refusal fails its case. Any other exception type escapes to the test.
std::string RefusalOf(const std::vector<std::string>& columns, const std::vector<std::vector<double>>& rows) {
  try {
    ReadArrayTable(columns, rows, LineNames(rows.size()));
  } catch (const ArrayTableError& error) {
    return error.Details().Reason;
  }
  return "accepted";
}

TEST(ArrayTable, RefusesWhatIsNoArrayNamingRowAndColumn) {
  const std::vector<std::string> placed = {"string", "module", "substring", "Jph"};
  struct Case {
    std::vector<std::string> Columns;
    std::vector<std::vector<double>> Rows;
    std::string Message;
  };
  const Case cases[] = {
      {placed, {}, "the array table has no cell"},
      {{"string", "module", "Jph"}, {{0, 0, 1}}, "the table has no column 'substring'"},
      {{"string", "module", "substring", "Rs", "Rs"}, {{0, 0, 0, 1, 1}}, "column 'Rs' is given twice"},
      {{"string", "module", "substring", "Jx"},
       {{0, 0, 0, 1}},
       "column 'Jx' is neither string, module, substring, cell nor a cell field (S, Jph, Rs, Rsh, n, T, Jo, Ns, Jo2, n2, d2mutau, Vbi, abr, Vbr, mbr)"},
      {placed, {{0, 0, 0, 1}, {0, -1, 0, 1}}, "line 3, column 'module': -1 is not a whole number from 0 to 999999"},
      {placed, {{0.5, 0, 0, 1}}, "line 2, column 'string': 0.5 is not a whole number from 0 to 999999"},
      {placed, {{0, 0, NaN, 1}}, "line 2, column 'substring': nan is not a whole number from 0 to 999999"},
      {placed, {{0, 0, 0, 1}, {0, 0, 2, 1}}, "line 3, column 'substring': string 0, module 0 has no substring 1 before this cell's 2"},
      {placed, {{0, 0, 0, 1}, {0, 2, 0, 1}}, "line 3, column 'module': string 0 has no module 1 before this cell's 2"},
      {placed, {{1, 0, 0, 1}}, "line 2, column 'string': the array has no string 0 before this cell's 1"},
      {placed, {{0, 0, 0, -0.1}}, "line 2, column 'Jph': -0.1 is negative; a shaded cell has a smaller Jph, down to 0"},
      {{"string", "module", "substring", "Rs"}, {{0, 0, 0, -1}}, "line 2, column 'Rs': -1 lies outside the cell's domain"},
      {{"string", "module", "substring", "cell"},
       {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}},
       "line 4, column 'cell': the cell is given twice, also in line 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(RefusalOf(c.Columns, c.Rows), c.Message);
}

// The columns come in another order than in the refusal cases, so they must be matched by name.
// Substring 1 stands in a row above substring 0 and is still accepted: a gap in the numbering
// counts over the whole table, not over the rows read so far.
TEST(ArrayTable, MissingFieldsTakeTheirDefaultsAndPlacesAreKept) {
  const ArrayTable table =
      ReadArrayTable({"substring", "Rs", "module", "string"}, {{1, 0.5, 0, 0}, {0, 2, 0, 0}}, LineNames(2));
  ASSERT_EQ(table.Cells.size(), 2u);
  EXPECT_EQ(table.Cells[0].Substring, 1);
  EXPECT_EQ(table.Cells[0].Cell.Rs, 0.5);
  EXPECT_EQ(table.Cells[1].Cell.Rs, 2);
  EXPECT_EQ(table.Cells[0].Cell.Jph, 10e-3);
  EXPECT_EQ(table.Cells[0].Cell.Jo, 10e-13);
  EXPECT_EQ(table.RowNames[1], "line 3");
}

TEST(ArrayTable, EqualCellsRefuseCountsBelowOneAndHugeArrays) {
  const CellParameters cell{1, 6, 0.004, 10, 1, 298.15, 2e-11};
  struct Case {
    ArrayShape Shape;
    std::string Message;
  };
  const Case cases[] = {
      {{-1, 1, 1, 1}, "strings must be a whole number from 1 to 10000000, not -1"},
      {{1, 0, 1, 1}, "modules must be a whole number from 1 to 10000000, not 0"},
      {{1000, 1000, 3, 32}, "the array would have more than the 10000000 cells it may have"},
  };
  for (const Case& c : cases) {
    try {
      EqualCellTable(c.Shape, cell);
      // Without this, a shape that is wrongly accepted would pass unnoticed.
      ADD_FAILURE() << c.Message;
    } catch (const ArrayTableError& error) {
      EXPECT_EQ(error.Details().Reason, c.Message);
    }
  }
  // Cells vary fastest, then substrings, modules and strings. A module holds 3 * 4 = 12 cells, so
  // index 13 is the second cell of module 1, substring 0, and index 71 is the last of 2 * 3 * 12 =
  // 72.
  const ArrayTable table = EqualCellTable({2, 3, 3, 4}, cell);
  ASSERT_EQ(table.Cells.size(), 72u);
  EXPECT_EQ(table.Cells[71].String, 1);
  EXPECT_EQ(table.Cells[71].Module, 2);
  EXPECT_EQ(table.Cells[71].Substring, 2);
  EXPECT_EQ(table.Cells[13].Substring, 0);
  EXPECT_EQ(table.Cells[13].Module, 1);
}

}  // namespace
}  // namespace ivcurve::array
