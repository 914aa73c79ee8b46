// Modules, strings and arrays of cells for Python: the table of equal cells
// to shade, the exact figures with the parts' operating points, and the curve.

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "array/array_figures.h"
#include "core/catalogue.h"
#include "python/bindings.h"
#include "python/call_arguments.h"
#include "python/cell_arguments.h"
#include "python/core_errors.h"
#include "python/parallel_cells.h"
#include "python/value_kinds.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace ivcurve::python {
namespace {

// --array's curve without voltages or currents: 0 to Voc in this many steps.
constexpr int DefaultCurveSteps = 200;
// A study's tables that one thread takes at a time: each costs 0.1 to a few ms.
constexpr std::size_t TablesPerBlock = 1;

// The table of a DataFrame or of a mapping of column names to sequences; the
// rows are named by the DataFrame's index labels, else by position.
array::ArrayTable TableOf(const py::handle& cells) {
  const py::module_ numpy = py::module_::import("numpy");
  // A DataFrame is known by its attributes, not its type, so pandas is not imported for a plain
  // dict.
  const bool frame = py::hasattr(cells, "columns") && py::hasattr(cells, "index");
  if (!frame && !py::isinstance<py::dict>(cells)) {
    throw py::type_error("cells must be a pandas DataFrame or a dict of columns, as array_cells returns");
  }
  std::vector<std::string> columns;
  std::vector<py::array_t<double>> values;
  for (const py::handle name : frame ? cells.attr("columns") : cells.attr("keys")()) {
    const std::string column = py::str(name);
    try {
      // ravel leaves one dimension, which the one-dimensional access further down relies on.
      values.push_back(numpy.attr("asarray")(cells[name], "dtype"_a = "float64").attr("ravel")());
    } catch (const py::error_already_set&) {
      // Replaces numpy's own error with one that names the column.
      throw array::ArrayTableError("column '" + column + "' holds values that are not numbers");
    }
    columns.push_back(column);
    // The first column sets the length for the rest; the copy loop below reads every column over
    // that many rows.
    if (values.back().size() != values.front().size()) {
      throw array::ArrayTableError("column '" + column + "' has " + std::to_string(values.back().size()) +
                                   " values, column '" + columns.front() + "' " +
                                   std::to_string(values.front().size()));
    }
  }
  // A table without columns has no front() to ask and counts as zero rows.
  const std::size_t rows = values.empty() ? 0 : values.front().size();
  std::vector<std::string> rowNames;
  const py::list labels = frame ? py::list(cells.attr("index")) : py::list();
  for (std::size_t r = 0; r < rows; ++r) {
    // These names are handed to ReadArrayTable with the values: a DataFrame row labelled a7
    // becomes "row a7", the third row of a dict "row 2".
    rowNames.push_back("row " + (frame ? std::string(py::str(labels[r])) : std::to_string(r)));
  }
  // Turns the columns into rows, the layout ReadArrayTable is given.
  std::vector<std::vector<double>> table(rows, std::vector<double>(columns.size()));
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const auto column = values[c].unchecked<1>();
    for (std::size_t r = 0; r < rows; ++r) table[r][c] = column(r);
  }
  return array::ReadArrayTable(columns, table, rowNames);
}

// bypass=-0.5 is an ideal clamp at -0.5 V; bypass={"I0": 1e-9, "n": 1.1, "T": 300} a Shockley diode.
array::Bypass BypassOf(const py::handle& given) {
  // A plain number leaves Kind at its default and sets only the clamp voltage; a dict switches
  // Kind to the diode.
  array::Bypass bypass;
  if (py::isinstance<py::dict>(given)) {
    const py::dict diode = py::reinterpret_borrow<py::dict>(given);
    for (const auto& item : diode) {
      const std::string key = py::str(item.first);
      // Unknown keys are refused, so a misspelt one such as "t" raises an error instead of quietly
      // leaving T at its default.
      if (key != "I0" && key != "n" && key != "T") {
        throw py::value_error("a bypass diode takes I0 (A), n and T (K), not '" + key + "'");
      }
    }
    if (!diode.contains("I0") || !diode.contains("n")) throw py::value_error("a bypass diode needs I0 (A) and n");
    bypass.Kind = array::Bypass::Model::Diode;
    bypass.Diode = {diode["I0"].cast<double>(), diode["n"].cast<double>(),
                    diode.contains("T") ? diode["T"].cast<double>() : array::DefaultBypassTemperature};
  } else {
    bypass.ClampVoltage = given.cast<double>();
  }
  // Both forms pass this check before a solver sees them.
  array::CheckBypass(bypass);
  return bypass;
}

// One table's results as plain C++ values, so they can be filled while Python's lock is released.
struct Solved {
  array::ArrayFigures Figures;
  array::OperatingPoint At;
};

// Touches no Python object, which lets callers run it without Python's lock and on worker threads.
// One solver serves both steps, and the order is fixed: the operating point is taken at the Vmp
// that the figures yield.
Solved Solve(const array::ArrayTable& table, const array::Bypass& bypass) {
  const array::ArraySolver solver(table, bypass);
  Solved solved{solver.Figures(), {}};
  solved.At = solver.At(solved.Figures.Vmp);
  return solved;
}

// Builds a DataFrame from a list of structs, one column per member pointer. Names and members pair
// by position, so both lists must have the same length and order: in the maxima, "V" goes with
// PowerMaximum::V, "Imp" with the next.
template <typename Row, typename... Columns>
py::object Frame(const std::vector<Row>& rows, const std::vector<const char*>& names, Columns Row::*... members) {
  py::dict columns;
  std::size_t i = 0;
  // The fold below runs this from left to right, so i steps through the names in the members'
  // order. The value type is deduced for each column, which lets counts, voltages and flags share
  // one function.
  const auto add = [&](auto member) {
    using Value = std::decay_t<decltype(std::declval<Row>().*member)>;
    std::vector<Value> values;
    for (const Row& row : rows) values.push_back(row.*member);
    columns[names[i++]] = py::cast(values);
  };
  (add(members), ...);
  return py::module_::import("pandas").attr("DataFrame")(columns);
}

// Creates Python objects throughout, so it must run with Python's lock held, after the solving is
// done.
py::dict FiguresDict(const Solved& solved, const py::handle& cells) {
  const array::ArrayFigures& f = solved.Figures;
  const array::OperatingPoint& at = solved.At;
  py::dict result("Isc"_a = f.Isc, "Voc"_a = f.Voc, "Pmax"_a = f.Pmax, "Vmp"_a = f.Vmp, "Imp"_a = f.Imp,
                  "FF"_a = f.FF);
  result["maxima"] = Frame(f.Maxima, {"V", "Imp", "P"}, &array::PowerMaximum::V, &array::PowerMaximum::Imp,
                           &array::PowerMaximum::P);
  result["strings"] = Frame(at.Strings, {"string", "V", "I"}, &array::StringPoint::String, &array::StringPoint::V,
                            &array::StringPoint::I);
  result["modules"] = Frame(at.Modules, {"string", "module", "V", "I"}, &array::ModulePoint::String,
                            &array::ModulePoint::Module, &array::ModulePoint::V, &array::ModulePoint::I);
  result["substrings"] =
      Frame(at.Substrings, {"string", "module", "substring", "V", "cell_current", "bypass_current", "bypassed"},
            &array::SubstringPoint::String, &array::SubstringPoint::Module, &array::SubstringPoint::Substring,
            &array::SubstringPoint::V, &array::SubstringPoint::CellCurrent, &array::SubstringPoint::BypassCurrent,
            &array::SubstringPoint::Bypassed);
  py::object points = Frame(at.Cells, {"V", "I", "dissipated"}, &array::CellPoint::V, &array::CellPoint::I,
                            &array::CellPoint::Dissipated);
  // Gives the cells' rows the labels of the caller's table, so both line up in pandas; this relies
  // on the operating point listing cells in the table's row order. A dict has no index and keeps
  // the default 0, 1, 2.
  if (py::hasattr(cells, "index")) points.attr("index") = cells.attr("index");
  result["cells"] = points;
  return result;
}

// None and 0 mean the same, one thread per core.
unsigned Threads(const py::object& threads) { return threads.is_none() ? 0 : threads.cast<unsigned>(); }

// A list or tuple is a study and returns a list; anything else is read as a single table and
// returns one dict, with threads unused. The same bypass serves every table of a study.
py::object ArrayFiguresOf(const py::object& cells, const py::object& bypass, const py::object& threads) {
  const array::Bypass diodes = BypassOf(bypass);
  if (!py::isinstance<py::list>(cells) && !py::isinstance<py::tuple>(cells)) {
    const array::ArrayTable table = TableOf(cells);
    Solved solved;
    {
      // Other Python threads can run during the solve. The lock is taken back at the end of this
      // block, also when the solver throws, before the dict is built.
      const py::gil_scoped_release released;
      solved = Solve(table, diodes);
    }
    return FiguresDict(solved, cells);
  }
  // A study: many tables, each on its own, on every core.
  const py::sequence study = py::reinterpret_borrow<py::sequence>(cells);
  std::vector<array::ArrayTable> tables;
  // Every table is converted before any is solved: reading them needs Python's lock, and the
  // workers then see only C++ data. One malformed table therefore fails the whole study before
  // solving starts.
  for (const py::handle table : study) tables.push_back(TableOf(table));
  // One slot per table, made in advance: each worker writes only the slots of its own block, so
  // the results need no lock and keep the study's order.
  std::vector<Solved> solved(tables.size());
  const unsigned workers = WorkerCount(Threads(threads), tables.size(), TablesPerBlock);
  ForEachBlock(tables.size(), TablesPerBlock, workers, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) solved[i] = Solve(tables[i], diodes);
  });
  py::list results;
  // study[i] is the table that gave solved[i], so each result gets its own table's index.
  for (std::size_t i = 0; i < tables.size(); ++i) results.append(FiguresDict(solved[i], study[i]));
  return results;
}

// Evaluates the curve in one direction: currents at given voltages, or voltages at given currents.
// The arguments are read under Python's lock, the solver runs without it, and the arrays are made
// once it is held again.
py::dict ArrayCurveOf(const py::object& cells, const py::object& V, const py::object& I, const py::object& bypass) {
  if (!V.is_none() && !I.is_none()) throw py::value_error("array_curve takes V or I, not both");
  const array::ArrayTable table = TableOf(cells);
  const array::Bypass diodes = BypassOf(bypass);
  const bool byCurrent = !I.is_none();
  std::vector<double> given;
  if (!V.is_none() || byCurrent) {
    const py::array_t<double> values =
        py::module_::import("numpy").attr("asarray")(byCurrent ? I : V, "dtype"_a = "float64").attr("ravel")();
    // ravel returns contiguous data, so reading by pointer is right even if the caller passed a
    // slice such as v[::2]. The copy also keeps the solver off the caller's array while the lock
    // is released.
    given.assign(values.data(), values.data() + values.size());
  }
  std::vector<double> answers;
  {
    const py::gil_scoped_release released;
    const array::ArraySolver solver(table, diodes);
    if (given.empty() && V.is_none()) {
      const double voc = solver.Figures().Voc;
      // Both ends are included, which makes 201 points: with Voc 40 V they are 0, 0.2, 0.4 and so
      // on to 40.
      for (int i = 0; i <= DefaultCurveSteps; ++i) given.push_back(voc * i / DefaultCurveSteps);
    }
    // Points are answered in the order given, repeated ones included, so each answer matches its
    // input by position.
    for (const double x : given) answers.push_back(byCurrent ? solver.Voltage(x) : solver.Current(x));
  }
  const py::array_t<double> gotGiven = py::cast(given);
  const py::array_t<double> gotAnswers = py::cast(answers);
  // The keys keep their meaning whichever quantity was given; only the arrays change places.
  return byCurrent ? py::dict("V"_a = gotAnswers, "I"_a = gotGiven) : py::dict("V"_a = gotGiven, "I"_a = gotAnswers);
}

// A count of the array's parts: a Python or numpy integer, not a bool.
long long CountArgument(const char* name, const py::handle value) {
  // Python counts bool as an Integral, so True would otherwise pass as 1. Numpy's integers
  // register as Integral and are accepted; 3.0 is not, though its value is whole.
  if (py::isinstance<py::bool_>(value) || !py::isinstance(value, py::module_::import("numbers").attr("Integral"))) {
    throw py::type_error(std::string(name) + " must be a whole number, not " + TypeName(value));
  }
  int overflow = 0;
  // py::int_ turns a numpy integer into the Python int this call works on. A value too large or
  // too small for long long sets the flag instead of raising, so the error can name the argument;
  // 2**63 is the first too large.
  const long long count = PyLong_AsLongLongAndOverflow(py::int_(py::reinterpret_borrow<py::object>(value)).ptr(), &overflow);
  if (overflow != 0) {
    throw py::value_error(std::string(name) + " is " + py::repr(value).cast<std::string>() +
                          ", beyond the count of any array's parts");
  }
  return count;
}

// Starts from the default cell, overwrites the fields given as keywords, lets EqualCellTable lay
// out the positions, and writes everything out as columns. The names are those TableOf reads back,
// so the shaded frame can go straight to array_figures or array_curve.
py::object ArrayCellsOf(const py::object& strings, const py::object& modules, const py::object& substrings,
                        const py::object& cellsPerSubstring, const py::kwargs& fields) {
  CellParameters cell = DefaultCell();
  for (const auto& item : fields) {
    const std::string name = py::str(item.first);
    const CellField* field = FindCellField(name);
    // The keywords are collected freely, so a misspelt one must be refused here, in the words
    // Python itself uses.
    if (field == nullptr) throw py::type_error("array_cells() got an unexpected keyword argument '" + name + "'");
    cell.*field->Member = ParameterValue(name, item.second);
  }
  // A braced list is evaluated from left to right, so of several bad counts the first in the
  // signature is reported.
  const array::ArrayShape shape{CountArgument("strings", strings), CountArgument("modules", modules),
                                 CountArgument("substrings", substrings),
                                 CountArgument("cells_per_substring", cellsPerSubstring)};
  const array::ArrayTable table = array::EqualCellTable(shape, cell);
  const std::size_t n = table.Cells.size();
  py::dict columns;
  // Writes one position column, picked by member pointer, into an array of its own.
  const auto place = [&](const char* name, auto member) {
    py::array_t<long long> values(n);
    auto out = values.mutable_unchecked<1>();
    for (std::size_t i = 0; i < n; ++i) out(i) = table.Cells[i].*member;
    columns[name] = values;
  };
  place(array::StringColumn, &array::ArrayCell::String);
  place(array::ModuleColumn, &array::ArrayCell::Module);
  place(array::SubstringColumn, &array::ArrayCell::Substring);
  py::array_t<long long> numbers(n);
  // The cell number restarts in each substring: with 20 cells per substring, row 45 is cell 5 of
  // the third. This relies on a substring's cells being adjacent rows.
  for (std::size_t i = 0; i < n; ++i) numbers.mutable_at(i) = static_cast<long long>(i % shape.CellsPerSubstring);
  columns[array::CellColumn] = numbers;
  for (const CellField& field : CellFieldRows) {
    py::array_t<double> values(n);
    auto out = values.mutable_unchecked<1>();
    // All rows get the same value; differences between cells come only from the shading the caller
    // applies later.
    for (std::size_t i = 0; i < n; ++i) out(i) = cell.*field.Member;
    columns[field.Name.data()] = values;
  }
  return py::module_::import("pandas").attr("DataFrame")(columns);
}

}  // namespace

// The argument names and defaults here are what Python callers see. They must stay in the order of
// the C++ parameters, since names are matched to parameters by position; the cell fields of
// array_cells arrive separately as free keywords.
void BindArray(py::module_& module) {
  DefineInPythonsWords(module, "array_cells", &ArrayCellsOf, "strings"_a = 1, "modules"_a = 1, "substrings"_a = 3,
             "cells_per_substring"_a = 20, R"(The table of an array of equal cells, one row per cell, for you to shade.

strings in parallel, each of modules in series, each of substrings in series
with a bypass diode each, each of cells_per_substring cells in series; every
count a whole number from 1. The keywords S, Jph, Rs, Rsh, n, T, Jo, Ns set the
cells' fields (the others at their defaults, as exact_figures takes them).
Returns a DataFrame with the columns string, module, substring, cell and the
cell fields; shade it with cells.loc[mask, "Jph"] *= 0.2.)");
  DefineInPythonsWords(module, "array_figures", &ArrayFiguresOf, "cells"_a, "bypass"_a = array::DefaultClampVoltage,
             "threads"_a = py::none(),
             R"(The exact figures of a module, string or array of cells under partial shade.

cells is a table with one row per cell (a DataFrame as array_cells returns, or a
dict of columns): string, module, substring (whole numbers from 0), optionally
cell, and any cell field, the missing ones at their defaults. bypass is the
clamp voltage of each substring's ideal bypass (V, at most 0), or a Shockley
diode as {"I0": A, "n": ..., "T": K}. A list of tables is a study: each is
solved on its own, on threads (0 or None: one per core), and a list comes back.
Returns a dict: Isc (A, generated), Voc (V), Pmax (W, the global maximum), Vmp
(V), Imp (A), FF, maxima (a DataFrame of every local maximum: V, Imp, P), and
at the global maximum strings (string, V, I), modules (string, module, V, I),
substrings (string, module, substring, V, cell_current, bypass_current,
bypassed) and cells (V, I, dissipated in W, positive where a cell absorbs
power) on the table's index. Currents I are forward: negative when generating.)");
  DefineInPythonsWords(module, "array_curve", &ArrayCurveOf, "cells"_a, "V"_a = py::none(), "I"_a = py::none(),
             "bypass"_a = array::DefaultClampVoltage,
             R"(The exact curve of an array: its current at the voltages V or its voltage at the currents I.

cells and bypass as in array_figures; I is the array's forward current
(negative for a lit array delivering power). Without V and I, the curve from 0
to Voc in 200 steps. Returns a dict of the arrays V and I.)");
}

}  // namespace ivcurve::python
