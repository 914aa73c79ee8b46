/*
 * Turns rows of numbers, or four counts, into a checked ArrayTable with one entry per cell in row
 * order. Column names are resolved to indexes once; each row then starts from the catalogue's
 * default cell, takes the values of the columns present and is checked as a whole. Gaps in the
 * numbering can only be judged over all rows, so that check comes last. The path for equal cells
 * checks its counts and its single cell before it fills anything. Refusals leave as
 * ArrayTableError, with the row and column where the fault has them.
 */
#include "array/array_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <tuple>

#include "core/catalogue.h"
#include "core/exact_root.h"
#include "core/field_text.h"

namespace ivcurve::array {
namespace {

constexpr int NoColumn = -1;
constexpr char DefaultSeparator = '.';

// The shortest text that reads back as value: -0.1, not -0.10000000000000001.
std::string NumberText(double value) {
  // Seventeen significant digits bring any finite double back unchanged, so the loop ends on an
  // exact text there at the latest; 0.1 already stops at one digit. A NaN equals nothing, runs
  // through all the digits and keeps the last text.
  constexpr int RoundTripDigits = 17;
  char text[32];
  for (int digits = 1; digits <= RoundTripDigits; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

[[noreturn]] void Refuse(const std::string& row, const std::string& column, const std::string& problem) {
  throw ArrayTableError(row + ", column '" + column + "': " + problem);
}

constexpr std::string_view InfiniteText = "inf";

// The text for infinity counts only in a field that allows it; other defaults go through the
// number parser with '.', whatever separator the user's own input has.
CellParameters DefaultCell() {
  CellParameters cell{};
  for (const CellField& field : CellFieldRows) {
    cell.*field.Member = field.InfiniteAllowed && field.DefaultText == InfiniteText
                             ? std::numeric_limits<double>::infinity()
                             : ParseFieldNumber(field.DefaultText, DefaultSeparator);
  }
  return cell;
}

int PlaceIndex(double value, const std::string& row, const char* column) {
  // Written as a negated conjunction so that NaN, which fails every comparison, is refused too.
  // The range has to hold before the cast below, as converting a double that int cannot hold is
  // undefined. So 999999 passes, while 2.5, -1 and 1000000 are refused.
  if (!(value >= 0 && value < MaxPlaceIndex && value == std::floor(value))) {
    Refuse(row, column, NumberText(value) + " is not a whole number from 0 to " + NumberText(MaxPlaceIndex - 1));
  }
  return static_cast<int>(value);
}

// The column of each name, refusing names that are neither a place nor a cell field.
std::map<std::string, int> ColumnsByName(const std::vector<std::string>& columns) {
  std::map<std::string, int> byName;
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    const std::string& name = columns[i];
    const bool place = name == StringColumn || name == ModuleColumn || name == SubstringColumn || name == CellColumn;
    if (!place && FindCellField(name) == nullptr) {
      std::string fields;
      for (const CellField& field : CellFieldRows) fields += ", " + std::string(field.Name);
      // Each name was added with ", " before it, so the first two characters are dropped.
      throw ArrayTableError("column '" + name + "' is neither string, module, substring, cell nor a cell field (" +
                            fields.substr(2) + ")");
    }
    // emplace leaves an existing entry alone and reports that it added nothing, which marks the
    // repeated name.
    if (!byName.emplace(name, i).second) throw ArrayTableError("column '" + name + "' is given twice");
  }
  for (const char* required : {StringColumn, ModuleColumn, SubstringColumn}) {
    if (byName.count(required) == 0) throw ArrayTableError(std::string("the table has no column '") + required + "'");
  }
  return byName;
}

// The cell's domain is the exact curve's; its message names the field, which
// is the column.
void CheckCell(const CellParameters& cell, const std::string& row) {
  try {
    exact::ValidatedCell(cell);
  } catch (const EInvalidParameter& error) {
    // The check sees the whole cell; the error's details give back the one field and its value, so
    // the refusal can name the column.
    Refuse(row, error.Details().Name, error.Details().Text + " lies outside the cell's domain");
  }
  // A cell that draws light in reverse has no place in a generator's curve.
  if (cell.Jph < 0) Refuse(row, "Jph", NumberText(cell.Jph) + " is negative; a shaded cell has a smaller Jph, down to 0");
}

// Every string from 0 up to the last holds a module 0 up to its last, and each
// module a substring 0 up to its last: a gap is a place with no cell, named at
// the first cell past it.
void CheckNoGaps(const ArrayTable& table) {
  // The nested maps sort the places, so the table's rows may come in any order. emplace keeps the
  // first row of a substring and ignores its later cells.
  std::map<int, std::map<int, std::map<int, int>>> firstRows;  // string, module, substring -> first row
  for (int i = 0; i < static_cast<int>(table.Cells.size()); ++i) {
    const ArrayCell& c = table.Cells[i];
    firstRows[c.String][c.Module].emplace(c.Substring, i);
  }
  // Indexes arrive rising, without repeats and from 0 up, so one that differs from the expected
  // lies above it: strings 0 and 2 stop at 2 with 1 expected.
  const auto requireNext = [&](int index, int& expected, int row, const char* column, const std::string& within) {
    if (index != expected) {
      Refuse(table.RowNames[row], column,
             within + " has no " + column + " " + std::to_string(expected) + " before this cell's " +
                 std::to_string(index));
    }
    ++expected;
  };
  int nextString = 0;
  for (const auto& [s, modules] : firstRows) {
    // The row named is that of the string's lowest module and substring, which need not be the
    // string's first row in the table.
    requireNext(s, nextString, modules.begin()->second.begin()->second, StringColumn, "the array");
    int nextModule = 0;
    for (const auto& [m, substrings] : modules) {
      const std::string module = "string " + std::to_string(s);
      requireNext(m, nextModule, substrings.begin()->second, ModuleColumn, module);
      int nextSubstring = 0;
      for (const auto& [k, row] : substrings) {
        requireNext(k, nextSubstring, row, SubstringColumn, module + ", module " + std::to_string(m));
      }
    }
  }
}

}  // namespace

// Each row must be as wide as columns, and rowNames as long as values: both are indexed without a
// check of their length.
ArrayTable ReadArrayTable(const std::vector<std::string>& columns, const std::vector<std::vector<double>>& values,
                          const std::vector<std::string>& rowNames) {
  const std::map<std::string, int> byName = ColumnsByName(columns);
  if (values.empty()) throw ArrayTableError("the array table has no cell");
  if (static_cast<long long>(values.size()) > MaxArrayCells) {
    throw ArrayTableError("the array has " + std::to_string(values.size()) + " cells, more than the " +
                          std::to_string(MaxArrayCells) + " it may have");
  }
  // The three place columns are known to exist once ColumnsByName has returned, so their index is
  // used directly; for the others NoColumn has to be tested first.
  const auto column = [&](const char* name) {
    const auto found = byName.find(name);
    return found == byName.end() ? NoColumn : found->second;
  };
  const int cellColumn = column(CellColumn);
  const CellParameters defaults = DefaultCell();
  ArrayTable table;
  table.RowNames = rowNames;
  std::map<std::tuple<int, int, int, int>, int> numberedCells;
  for (std::size_t r = 0; r < values.size(); ++r) {
    const std::vector<double>& row = values[r];
    const std::string& name = rowNames[r];
    // A braced list is evaluated from left to right, so a row with several bad places is refused
    // for its string first, then its module, then its substring.
    ArrayCell cell{PlaceIndex(row[column(StringColumn)], name, StringColumn),
                   PlaceIndex(row[column(ModuleColumn)], name, ModuleColumn),
                   PlaceIndex(row[column(SubstringColumn)], name, SubstringColumn), defaults};
    for (const CellField& field : CellFieldRows) {
      const int c = column(std::string(field.Name).c_str());
      if (c != NoColumn) cell.Cell.*field.Member = row[c];
    }
    // Checked after the row's values are laid over the defaults, so that given and default values
    // are judged together as one cell.
    CheckCell(cell.Cell, name);
    if (cellColumn != NoColumn) {
      const int number = PlaceIndex(row[cellColumn], name, CellColumn);
      // When the place is already taken, the entry returned is the earlier one, and its row index
      // lets the message name both rows.
      const auto [at, added] =
          numberedCells.emplace(std::make_tuple(cell.String, cell.Module, cell.Substring, number), static_cast<int>(r));
      if (!added) {
        Refuse(name, CellColumn, "the cell is given twice, also in " + rowNames[at->second]);
      }
    }
    table.Cells.push_back(cell);
  }
  // Has to wait for the last row: a gap seen part way may still be filled by a later one.
  CheckNoGaps(table);
  return table;
}

ArrayTable EqualCellTable(const ArrayShape& shape, const CellParameters& cell) {
  const std::pair<const char*, long long> counts[] = {{"strings", shape.Strings},
                                                      {"modules", shape.Modules},
                                                      {"substrings", shape.Substrings},
                                                      {"cells_per_substring", shape.CellsPerSubstring}};
  long long total = 1;
  for (const auto& [name, count] : counts) {
    if (count < 1 || count > MaxArrayCells) {
      throw ArrayTableError(std::string(name) + " must be a whole number from 1 to " + std::to_string(MaxArrayCells) +
                            ", not " + std::to_string(count));
    }
    // Both factors are at most 10,000,000, so the product stays within 1e14 and cannot overflow
    // before the test below. 5000 strings of 3000 modules already stop at 15,000,000.
    total *= count;
    if (total > MaxArrayCells) {
      throw ArrayTableError("the array would have more than the " + std::to_string(MaxArrayCells) +
                            " cells it may have");
    }
  }
  // One check covers the whole array, as every row gets a copy of this cell.
  CheckCell(cell, "the cell");
  ArrayTable table;
  table.Cells.reserve(static_cast<std::size_t>(total));
  for (int s = 0; s < shape.Strings; ++s) {
    for (int m = 0; m < shape.Modules; ++m) {
      for (int k = 0; k < shape.Substrings; ++k) {
        for (int c = 0; c < shape.CellsPerSubstring; ++c) {
          table.Cells.push_back({s, m, k, cell});
          // The size is read before the name is added, so names count from 0 and match the cell's
          // index in Cells.
          table.RowNames.push_back("row " + std::to_string(table.RowNames.size()));
        }
      }
    }
  }
  return table;
}

}  // namespace ivcurve::array
