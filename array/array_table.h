#pragma once

// The array as a table of cells: one row per cell with its place (string,
// module, substring) and its parameters. Cells of a substring are in series,
// substrings and modules of a string are in series, strings are in parallel.
// Every front end hands its rows (a CSV file, a DataFrame) to ReadArrayTable,
// so the checks and their messages are the same everywhere.

#include <string>
#include <vector>

#include "core/cell_model.h"
#include "core/errors.h"

namespace ivcurve::array {

// The columns that place a cell; the optional CellColumn numbers it within its
// substring, so that a cell given twice is found.
inline constexpr const char* StringColumn = "string";
inline constexpr const char* ModuleColumn = "module";
inline constexpr const char* SubstringColumn = "substring";
inline constexpr const char* CellColumn = "cell";

// Far more cells than any plant's mismatch study takes, few enough that the
// table of a million-cell array fits in memory many times over.
constexpr long long MaxArrayCells = 10'000'000;
// A place index is a whole number below this.
constexpr double MaxPlaceIndex = 1'000'000;

struct ArrayCell {
  int String;
  int Module;
  int Substring;
  CellParameters Cell;
};

struct ArrayTable {
  std::vector<ArrayCell> Cells;
  std::vector<std::string> RowNames;  // how messages name each cell's row: "line 3", "row 2"
};

// An array table that cannot stand for an array; the message names the row
// and the column.
class ArrayTableError : public Exception {
 public:
  using Exception::Exception;
};

// The table of the given columns (values[row][column], rowNames[row]): the
// place columns string, module and substring, the optional cell, and any of the
// catalogue's cell fields, the missing ones at their default. Raises
// ArrayTableError naming the row and column for an unknown or repeated column,
// a place that is no whole number from 0, a cell outside the exact curve's
// domain, a cell given twice, a string, module or substring with no cell
// before a later one, or an empty table.
ArrayTable ReadArrayTable(const std::vector<std::string>& columns, const std::vector<std::vector<double>>& values,
                          const std::vector<std::string>& rowNames);

// Counts of an array of equal cells.
struct ArrayShape {
  long long Strings;
  long long Modules;            // per string
  long long Substrings;         // per module
  long long CellsPerSubstring;
};

// The rows of an array of equal cells in order of string, module, substring
// and cell, for a user to shade. Raises ArrayTableError naming the count that
// is not a whole number from 1, or an array above MaxArrayCells.
ArrayTable EqualCellTable(const ArrayShape& shape, const CellParameters& cell);

}  // namespace ivcurve::array
