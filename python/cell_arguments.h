#pragma once

// The keyword arguments of the module's functions over cells: one keyword per
// row of CellFieldRows, by the row's name, defaulting to the window's field,
// then the function's own keywords. The keywords, their defaults and their
// documentation come from the rows, so a new field is one row there.

#include <pybind11/pybind11.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/catalogue.h"

namespace ivcurve::python {

// A parameter's value from one Python argument: a number as it is, a text as
// the window reads its field, but for Rsh "inf" (with "." as the decimal separator, raising
// ivcurve.ConvertError or ivcurve.OverflowError as the window does). Every
// function reads its parameters here, each element of an array of texts too.
// Raises TypeError naming the parameter for anything else, bool and numpy's
// dates among them (see python/value_kinds.h).
double ParameterValue(std::string_view name, pybind11::handle value);

// Whether the argument is one value, a number or a text, rather than an array.
bool IsSingleValue(pybind11::handle value);

// A function's own keyword, after the fields: its name, the text of its
// default in the signature and what it means.
struct OwnKeyword {
  const char* Name;
  const char* DefaultText;
  const char* Meaning;
};

// One call's keyword arguments.
class CellArguments {
 public:
  // Raises TypeError for positional arguments beyond the function's own
  // (`extra`), naming the keywords, and for a keyword that is neither a field
  // nor one of `own`.
  CellArguments(const char* function, const pybind11::args& extra, const pybind11::kwargs& kwargs,
                const std::vector<OwnKeyword>& own);

  // The argument for the field of row `row`: the call's, or the default cell's
  // value.
  pybind11::handle Field(int row) const { return fields_[row]; }

  // The call's argument for an own keyword, or a null handle.
  pybind11::handle Own(std::string_view name) const;

 private:
  std::array<pybind11::object, CellFieldCount> fields_;
  std::vector<std::pair<std::string_view, pybind11::handle>> own_;
};

// A `threads` argument as a count, 0 meaning what zeroMeans says. Raises
// TypeError for what is no integer (a bool too) and ValueError for a
// negative count.
unsigned ThreadCount(pybind11::handle given, std::string_view zeroMeans);

// The threads a call asks for: its `threads` argument, 0 (one per core) when
// it gives none, read by ThreadCount.
unsigned RequestedThreads(const CellArguments& arguments);

// The constants a call asks for by its `constants` argument, the tool's when
// it gives none. Raises ValueError for another name, TypeError for no text.
PhysicalConstants RequestedConstants(const CellArguments& arguments);

// A `constants` argument: 'tool' or 'codata', with RequestedConstants' errors.
PhysicalConstants ConstantsOf(pybind11::handle given);

// The first lines of a function's docstring: the signature in the form from
// which Python's inspect.signature and help() read it, with the fields after
// `leading` and before the own keywords, e.g.
// exact_current(V, *, S=0.5, Jph=10e-3, ..., threads=0).
std::string SignatureDoc(std::string_view function, std::string_view leading,
                         const std::vector<OwnKeyword>& own);

// One line per field and per own keyword: its name, meaning, unit and default.
std::string KeywordDoc(const std::vector<OwnKeyword>& own);

// One line per result column of a catalogue's rows: its name, meaning and unit.
template <typename Row, std::size_t N>
std::string ColumnsDoc(const std::array<Row, N>& rows) {
  std::string doc;
  for (const Row& row : rows) {
    doc.append("  ").append(row.Name).append(": ").append(row.Meaning);
    if (!row.Unit.empty()) doc.append(", in ").append(row.Unit);
    doc += '\n';
  }
  return doc;
}

// The incident light of the efficiency, for the functions that give it.
inline constexpr OwnKeyword IrradianceKeyword = {
    "irradiance", "1000", "the incident light of the efficiency, in W/m^2"};

// The constants keyword of the exact solver's functions.
inline constexpr OwnKeyword ConstantsKeyword = {
    "constants", "'tool'",
    "the constants of the thermal voltages: 'tool' (k = 1.381e-23 J/K, q = 1.602e-19 C, the window's) or "
    "'codata' (k = 1.380649e-23 J/K, q = 1.602176634e-19 C)"};

// The threads keyword of the functions that share arrays among cores.
inline constexpr OwnKeyword ThreadsKeyword = {
    "threads", "0",
    "how many threads share a large array; 0 for as many as pay, up to one per core"};

}  // namespace ivcurve::python
