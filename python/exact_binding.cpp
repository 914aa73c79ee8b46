#include <array>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/exact_curve.h"
#include "python/bindings.h"
#include "python/call_arguments.h"
#include "python/cell_arguments.h"
#include "python/cell_columns.h"
#include "python/core_errors.h"
#include "python/parallel_cells.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace ivcurve::python {
namespace {

constexpr double NoAnswer = std::numeric_limits<double>::quiet_NaN();

// Points that a thread computes at a time. A point costs 0.1 to 0.3 us, so
// a block costs about a millisecond, far more than starting a thread (some
// 50 us): a curve of a few thousand points stays on one thread. A block of
// one cell's points traces them from nothing, which costs about one point.
constexpr std::size_t PointsPerBlock = 4096;

// The fields' arguments after `leading` ones (V), in the order of CellFieldRows,
// then `trailing` ones.
std::vector<NamedArgument> Arguments(const CellArguments& cell, std::vector<NamedArgument> leading,
                                     const std::vector<NamedArgument>& trailing = {}) {
  for (int row = 0; row < CellFieldCount; ++row)
    leading.push_back({CellFieldRows[row].Name.data(), cell.Field(row)});
  leading.insert(leading.end(), trailing.begin(), trailing.end());
  return leading;
}

constexpr OwnKeyword ConventionKeyword = {
    "convention", "'forward'",
    "how currents count: 'forward' as the model does (negative for a lit cell), 'generated' the other way"};

const std::vector<OwnKeyword> FiguresKeywords = {IrradianceKeyword, ConstantsKeyword, ThreadsKeyword};
const std::vector<OwnKeyword> CurveKeywords = {ConventionKeyword, ConstantsKeyword, ThreadsKeyword};

// The sign that turns the call's currents into forward currents and back.
double CurrentSign(const CellArguments& arguments) {
  const py::handle given = arguments.Own(ConventionKeyword.Name);
  if (!given) return 1;
  const std::string convention = py::str(given);
  if (convention == "forward") return 1;
  if (convention == "generated") return -1;
  throw py::value_error("convention must be 'forward' or 'generated', not '" + convention + "'");
}

py::object ExactFiguresOf(const py::args& extra, const py::kwargs& kwargs) {
  const CellArguments arguments("exact_figures", extra, kwargs, FiguresKeywords);
  const py::handle irradiance = arguments.Own(IrradianceKeyword.Name);
  const CellColumns cells(
      Arguments(arguments, {}, {{IrradianceKeyword.Name, irradiance ? irradiance : py::float_(DefaultIrradiance)}}),
      RequestedConstants(arguments));
  constexpr std::size_t IrradianceColumn = CellFieldCount;
  std::vector<py::array_t<double>> results;
  std::array<double*, ExactFigureCount> out;
  for (int f = 0; f < ExactFigureCount; ++f) {
    results.push_back(cells.NewResult());
    out[f] = results.back().mutable_data();
  }
  std::vector<std::string> errors(cells.Count());
  const unsigned workers = WorkerCount(RequestedThreads(arguments), cells.Count(), CellsPerBlock);
  ForEachBlock(cells.Count(), CellsPerBlock, workers, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      try {
        const ExactFigures figures = ComputeExactFigures(cells.Cell(0, i), cells.Value(IrradianceColumn, i));
        for (int f = 0; f < ExactFigureCount; ++f) out[f][i] = figures.*ExactFigureRows[f].Member;
      } catch (const Exception& error) {
        for (int f = 0; f < ExactFigureCount; ++f) out[f][i] = NoAnswer;
        errors[i] = ShownMessage(error);
      }
    }
  });
  std::vector<std::pair<const char*, py::array>> named;
  for (int f = 0; f < ExactFigureCount; ++f)
    named.emplace_back(ExactFigureRows[f].Name.data(), results[f]);
  return cells.Shaped(named, errors);
}

// One quantity of the curve at each element: the current at a voltage or the
// voltage at a current. Alone solves one element; Trace solves a cell's
// arguments in order, handing each result to a sink, bit for bit what Alone
// gives each (TraceExactCurve, TraceExactVoltages). The argument of element i
// is sign times cells.Value(0, i).
struct CurveQuantity {
  double (*Alone)(const CellParameters& cell, double argument);
  void (*Trace)(const CellParameters& cell, const std::vector<double>& arguments,
                const std::function<void(double, double)>& sink);
  double Sign;
};

// The quantity of element i on its own, or its error.
void OfElement(const CurveQuantity& q, const CellColumns& cells, std::size_t i, double* out,
               std::vector<std::string>& errors) {
  try {
    out[i] = q.Alone(cells.Cell(1, i), q.Sign * cells.Value(0, i));
  } catch (const Exception& error) {
    out[i] = NoAnswer;
    errors[i] = ShownMessage(error);
  }
}

// The quantity at elements [begin, end), which share one cell, traced along
// their arguments. An error ends a trace at its element, which gets the
// error, and the next trace starts after it; where an error ends a trace at
// its first element, the cell is likely to fail everywhere, and the rest go
// one by one.
void AlongCurve(const CurveQuantity& q, const CellColumns& cells, std::size_t begin, std::size_t end, double* out,
                std::vector<std::string>& errors) {
  const CellParameters cell = cells.Cell(1, begin);
  std::vector<double> arguments;
  std::size_t next = begin;
  while (next < end) {
    const std::size_t start = next;
    arguments.clear();
    for (std::size_t i = start; i < end; ++i) arguments.push_back(q.Sign * cells.Value(0, i));
    try {
      q.Trace(cell, arguments, [&](double, double result) { out[next++] = result; });
    } catch (const Exception& error) {
      out[next] = NoAnswer;
      errors[next] = ShownMessage(error);
      if (++next - 1 == start) {
        for (; next < end; ++next) OfElement(q, cells, next, out, errors);
      }
    }
  }
}

// The quantity at every element, on the threads: each run of neighbouring
// elements of one cell (one cell's arguments along a row of the broadcast
// shape) traced along its curve, a lone element solved alone.
py::array_t<double> OfEveryElement(const CurveQuantity& q, const CellColumns& cells, const CellArguments& arguments,
                                   std::vector<std::string>& errors) {
  py::array_t<double> results = cells.NewResult();
  double* out = results.mutable_data();
  const unsigned workers = WorkerCount(RequestedThreads(arguments), cells.Count(), PointsPerBlock);
  ForEachBlock(cells.Count(), PointsPerBlock, workers, [&](std::size_t begin, std::size_t end) {
    std::size_t runEnd;
    for (std::size_t run = begin; run < end; run = runEnd) {
      runEnd = run + 1;
      while (runEnd < end && cells.SameFrom(1, run, runEnd)) ++runEnd;
      if (runEnd - run == 1) {
        OfElement(q, cells, run, out, errors);
      } else {
        AlongCurve(q, cells, run, runEnd, out, errors);
      }
    }
  });
  return results;
}

double CurrentAlone(const CellParameters& cell, double V) { return ExactCurrent(cell, V); }

py::object ExactCurrentOf(const py::object& V, const py::args& extra, const py::kwargs& kwargs) {
  const CellArguments arguments("exact_current", extra, kwargs, CurveKeywords);
  const double sign = CurrentSign(arguments);
  const CellColumns cells(Arguments(arguments, {{"V", V}}), RequestedConstants(arguments));
  std::vector<std::string> errors(cells.Count());
  py::array_t<double> currents = OfEveryElement({CurrentAlone, TraceExactCurve, 1}, cells, arguments, errors);
  if (sign != 1) {
    double* out = currents.mutable_data();
    for (py::ssize_t i = 0; i < currents.size(); ++i) out[i] = -out[i];
  }
  return cells.Shaped({{"I", currents}}, errors);
}

py::object ExactVoltageOf(const py::object& I, const py::args& extra, const py::kwargs& kwargs) {
  const CellArguments arguments("exact_voltage", extra, kwargs, CurveKeywords);
  const double sign = CurrentSign(arguments);
  const CellColumns cells(Arguments(arguments, {{"I", I}}), RequestedConstants(arguments));
  std::vector<std::string> errors(cells.Count());
  const py::array_t<double> voltages = OfEveryElement({ExactVoltage, TraceExactVoltages, sign}, cells, arguments, errors);
  return cells.Shaped({{"V", voltages}}, errors);
}

}  // namespace

void BindExactCurve(py::module_& module) {
  py::options options;
  options.disable_function_signatures();
  const std::string figuresDoc = SignatureDoc("exact_figures", "", FiguresKeywords) +
      R"(The figures of merit of the exact curve, for one cell or many: the single
diode of the window's fields, with a second diode, recombination and reverse
breakdown where their fields turn them on (docs/model.md).

Every parameter is a number, a field text (read as the window reads its field),
an array or a pandas Series; they broadcast as numpy broadcasts:
)" + KeywordDoc(FiguresKeywords) + R"(
Returns a dict of arrays of the broadcast shape (numpy scalars when every
argument is a single value), or a DataFrame on the Series' index when an
argument is a Series, with the figures to full double precision:
)" + ColumnsDoc(ExactFigureRows) + R"(  error: "" for a cell with figures, else the message of the error that it has
    instead, its figures NaN.
A cell without light (Jph = 0) has no error: its figures are 0 but for Roc and
Rsc, and FF and Efficiency are NaN.)";
  module.def("exact_figures", &ExactFiguresOf, figuresDoc.c_str());

  const std::string currentDoc = SignatureDoc("exact_current", "V", CurveKeywords) +
      R"(The current of the exact curve at voltage V (in V).

V and every parameter are numbers, field texts, arrays or pandas Series,
broadcast together as in exact_figures:
)" + KeywordDoc(CurveKeywords) + R"(
Returns I (A, to full double precision: the forward current, negative for a lit
cell, or with convention='generated' the generated current -I) and error ("" or the
message of the element's error, its I NaN), as a dict of arrays or a DataFrame
as exact_figures does. The voltages of each cell (a row of the broadcast shape
whose cell repeats) are solved many at a time along its curve, which is
fastest for a curve's voltages.)";
  DefineInPythonsWords(module, "exact_current", &ExactCurrentOf, "V"_a, currentDoc.c_str());

  const std::string voltageDoc = SignatureDoc("exact_voltage", "I", CurveKeywords) +
      R"(The voltage of the exact curve at current I (in A).

I is a forward current (negative for a lit cell delivering power), or with
convention='generated' a generated current; I and every parameter broadcast as
in exact_current:
)" + KeywordDoc(CurveKeywords) + R"(
Returns V (V, correctly rounded but where the rounding is too close to call or
V cancels to far below d and I*Rs, there within a unit in the last place) and error ("" or the message of
the element's error, its V NaN: a current that no voltage gives, such as a
reverse current beyond Jo*S without a shunt). The currents of one cell are
solved many at a time along its curve, which is fastest for a curve's
currents.)";
  DefineInPythonsWords(module, "exact_voltage", &ExactVoltageOf, "I"_a, voltageDoc.c_str());
}

}  // namespace ivcurve::python
